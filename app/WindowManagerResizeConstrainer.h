#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Puts a window's constrainer on the size changes that the window manager makes.

    With a native title bar on X11, JUCE hands the window manager's resizes straight to the
    component and never asks the constrainer; other platforms ask it while the edge is dragged.
    This follows every resize, works out which edges moved, and lets the constrainer correct it.
*/
class WindowManagerResizeConstrainer final : private juce::ComponentListener
{
public:
    WindowManagerResizeConstrainer (juce::Component& windowToFollow, juce::ComponentBoundsConstrainer& constrainerToApply);
    ~WindowManagerResizeConstrainer() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    juce::Rectangle<int> getScreenLimits() const;

    juce::Component& window;
    juce::ComponentBoundsConstrainer& constrainer;
    juce::Rectangle<int> lastBounds;
    bool correcting = false;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerResizeConstrainer)
};
