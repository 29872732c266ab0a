#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Builds every top-level menu of a model each time the model reports a change, as a global menu
    bar does. JUCE's in-window menu bar only asks for the menu names then, and builds a menu when
    it is opened; the panel relies on each rebuild to refresh what its menus compute.
*/
class MenuRebuilder final : private juce::MenuBarModel::Listener
{
public:
    explicit MenuRebuilder (juce::MenuBarModel& modelToWatch);
    ~MenuRebuilder() override;

    void rebuildAll();

private:
    void menuBarItemsChanged (juce::MenuBarModel*) override;
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override;

    juce::MenuBarModel& model;

    JUCE_DECLARE_NON_COPYABLE (MenuRebuilder)
};
