/*
 * Rewrites the position inside JUCE's window-state text on its way out or in. Saving and restoring
 * share one text edit and differ only in the point conversion they pass to it.
 */
#include "controls/ScreenPlace.h"

namespace
{
/** The state's text with its position moved by a conversion of points. */
juce::String withPositionConverted (const juce::String& state, const std::function<juce::Point<int> (juce::Point<int>)>& convert)
{
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.removeEmptyStrings();

    // A leading "fs" token moves the numbers one place along: in "fs 10 20 300 400" x is token 1,
    // not token 0.
    const auto first = tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;

    // Text without four tokens from x on goes back untouched, which leaves JUCE to accept or
    // refuse it.
    if (tokens.size() < first + 4)
        return state;

    const auto position = convert ({ tokens[first].getIntValue(), tokens[first + 1].getIntValue() });
    tokens.set (first, juce::String (position.x));
    tokens.set (first + 1, juce::String (position.y));
    return tokens.joinIntoString (" ");
}
} // namespace

juce::Point<int> layoutToScreen (juce::Point<int> point)
{
    // JUCE's physical coordinates leave its global scale out.
    const auto& desktop = juce::Desktop::getInstance();
    return desktop.getDisplays().logicalToPhysical (point.toFloat() * desktop.getGlobalScaleFactor()).roundToInt();
}

juce::Point<int> screenToLayout (juce::Point<int> point)
{
    // Undoes layoutToScreen in the opposite order, so the global scale is divided out last. On one
    // unscaled display at a global scale of 1.25, layout 101 is stored as 126 and read back as
    // 100.8, rounded to 101.
    const auto& desktop = juce::Desktop::getInstance();
    return (desktop.getDisplays().physicalToLogical (point.toFloat()) / desktop.getGlobalScaleFactor()).roundToInt();
}

juce::String getWindowStateOnScreen (juce::ResizableWindow& window)
{
    return withPositionConverted (window.getWindowStateAsString(), layoutToScreen);
}

bool restoreWindowStateOnScreen (juce::ResizableWindow& window, const juce::String& state)
{
    return window.restoreWindowStateFromString (withPositionConverted (state, screenToLayout));
}
