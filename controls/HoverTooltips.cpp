/*
 * Creates the tooltip window when the pointer enters a control with a tooltip and deletes it on
 * entering one without, or on leaving the area. Moving between two controls with tooltips keeps
 * the same window.
 */
#include "controls/HoverTooltips.h"

HoverTooltips::HoverTooltips (juce::Component& areaToServe, juce::LookAndFeel& lookToUse) :
    area (areaToServe),
    look (lookToUse)
{
    // With true, events of nested children arrive too, and originalComponent tells which one was
    // entered.
    area.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    area.removeMouseListener (this);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    if (! hasTooltip (e.originalComponent))
    {
        window = nullptr;
        return;
    }

    if (window == nullptr)
    {
        window = std::make_unique<juce::TooltipWindow> (&area);
        window->setLookAndFeel (&look);
    }
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one control for another brings that one's enter next; leaving the area brings none.
    if (! area.getLocalBounds().contains (e.getEventRelativeTo (&area).getPosition()))
        window = nullptr;
}

bool HoverTooltips::hasTooltip (juce::Component* component)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (component);
    return client != nullptr && client->getTooltip().isNotEmpty();
}
