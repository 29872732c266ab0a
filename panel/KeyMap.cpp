/*
 * Turns the keyMap table into text, in the table's order.
 */
#include "panel/KeyMap.h"

juce::String describeKeyMap()
{
    juce::StringArray lines;

    for (const auto& entry : keyMap)
        lines.add (juce::String (entry.keys) + ": " + entry.action);

    return lines.joinIntoString ("\n");
}
