#pragma once

#include <juce_core/juce_core.h>

/** What each key does in the panel, as the Help menu shows it; the manual page and the README
    carry the same table. */
struct KeyMapEntry
{
    const char* keys;
    const char* action;
};

inline constexpr KeyMapEntry keyMap[] {
    { "Tab, Shift+Tab", "next, previous control: each pair's left fader, right fader, M, LINK, M; the master last" },
    { "Up, Down (Right, Left)", "the focused fader 0.5 dB up, down" },
    { "Page Up, Page Down", "the focused fader 6 dB up, down" },
    { "End", "the focused fader to -63.5 dB (Home does nothing: 0 dB is reached only on purpose)" },
    { "Space, Return", "switches the focused M or LINK" },
    { "F10, Alt", "opens the menu bar; the arrow keys walk it, Return chooses, Escape closes" },
};

/** The key map as lines of text, one key and its action a line. */
juce::String describeKeyMap();
