#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a point of a window's layout (a desktop component's position) is on the screen, in
    the screen's own pixels, at the desktop's scale now. */
juce::Point<int> layoutToScreen (juce::Point<int> point);

/** The position in a window's layout that lands on that screen pixel at the desktop's scale now. */
juce::Point<int> screenToLayout (juce::Point<int> point);

/** A window's state as JUCE writes it ("x y w h", after "fs " when full screen, and the frame),
    with the position in the screen's own pixels instead of the layout's units.

    JUCE's positions are in units of the layout, which the desktop's scale stretches: a place
    stored at 100 % and read at 200 % would land twice as far from the screen's corner. Stored in
    screen pixels it is the same place on the screen at any scale; the size stays in the layout's
    units, so that the window keeps its size in the desktop's own terms. */
juce::String getWindowStateOnScreen (juce::ResizableWindow& window);

/** Restores a state written by getWindowStateOnScreen at whatever scale the desktop has now;
    false when the text holds no state. */
bool restoreWindowStateOnScreen (juce::ResizableWindow& window, const juce::String& state);
