#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Opens a tooltip beside the control it describes, on the side towards the nearer top or
    bottom edge of the area the tips show in: above a fader, where the captions are, and below a
    button, where the maker's logo is, in one line where the area is wide enough. So a tip never
    hides its own control, nor the read-outs and controls around it, as one opening at the
    pointer does.
*/
class TooltipLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    /** The component the tooltip window is a child of, in whose coordinates tips are placed. */
    explicit TooltipLookAndFeel (juce::Component& areaToUse);

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    /** The bounds of the control at the position that has a tooltip; empty if there is none. */
    juce::Rectangle<int> findDescribedControl (juce::Point<int> position) const;

    juce::Component& area;
};
