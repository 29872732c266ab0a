#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tooltips for the controls of one component, with JUCE's tooltip window kept only while the
    pointer rests on a control that has a tooltip.

    JUCE's tooltip window polls the pointer every 123 ms and, through the desktop's global mouse
    listener, asks the X server where it is every 100 ms, for as long as it exists: at rest
    that woke the panel some eighteen times a second. Here it exists only while it may show.
*/
class HoverTooltips final : public juce::MouseListener
{
public:
    /** The window, while it exists, is a child of the area and draws with the look given. */
    HoverTooltips (juce::Component& area, juce::LookAndFeel& look);
    ~HoverTooltips() override;

    /** The tooltip window while the pointer is on a control with a tooltip, else null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    static bool hasTooltip (juce::Component* component);

    juce::Component& area;
    juce::LookAndFeel& look;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
