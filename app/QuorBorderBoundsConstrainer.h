#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Applies the window's size limits and fixed aspect ratio to the content area only (without
    the native frame and the menu strip) and keeps the window's centre while an edge is dragged.
*/
class BorderBoundsConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    BorderBoundsConstrainer() = default;

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop,
                      bool isStretchingLeft,
                      bool isStretchingBottom,
                      bool isStretchingRight) override;

    juce::BorderSize<int> frame { 0, 0, 0, 0 };
    int menuBarHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderBoundsConstrainer)
};
