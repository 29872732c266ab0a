/*
 * Subscribes to the menu model for its own lifetime, so the model must outlive it. On each change
 * it builds and discards every menu, because only the building's side effects matter.
 */
#include "panel/MenuRebuilder.h"

MenuRebuilder::MenuRebuilder (juce::MenuBarModel& modelToWatch) :
    model (modelToWatch)
{
    model.addListener (this);
}

MenuRebuilder::~MenuRebuilder()
{
    model.removeListener (this);
}

void MenuRebuilder::rebuildAll()
{
    const auto names = model.getMenuBarNames();

    for (int index = 0; index < names.size(); ++index)
        model.getMenuForIndex (index, names[index]);
}

void MenuRebuilder::menuBarItemsChanged (juce::MenuBarModel*)
{
    rebuildAll();
}

void MenuRebuilder::menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) {}
