#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the window manager a window's real size limits.

    JUCE hands the window manager its constrainer's limits less the manager's frame, as if they
    were limits of the outer window; the panel's constrainer holds limits of its content. This
    gives the window's peer limits of its own instead, the window's limits with the frame added
    back, brought up to date whenever the window moves or changes size (the frame is known only
    once the manager has framed the window). JUCE's own moves drop the limits from the hints:
    they are written again after each.
*/
class WindowManagerLimits final : private juce::ComponentListener
{
public:
    WindowManagerLimits (juce::Component& windowToFollow, juce::Point<int> minimumSize, juce::Point<int> maximumSize);
    ~WindowManagerLimits() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void update();

    juce::Component& window;
    const juce::Point<int> minimum, maximum;
    juce::ComponentBoundsConstrainer limits;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerLimits)
};
