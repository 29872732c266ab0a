#pragma once

#include "WindowProbe.h"

/** The menu strip of the panel's window, walked as a user walks it: a click on a menu's name,
    then keys, each once the menus show the previous one's effect. */
class MenuStrip final
{
public:
    MenuStrip (const XServer& server, const WindowProbe& windows, XWindowId panelWindow);

    /** Opens the top-level menu of that index (File, Config, Help) and presses the keys; false
        when the menu did not open or a key showed no effect. */
    bool choose (int menuIndex, const juce::StringArray& keys) const;

    /** Chooses a rate in Config ▸ Sample rate; false also for a rate the menu does not list. */
    bool chooseSampleRate (int rate) const;

    static constexpr int height = 24;

private:
    const XServer& server;
    const WindowProbe& windows;
    XWindowId panelWindow;
};
