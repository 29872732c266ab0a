#pragma once

#include "PanelProcess.h"
#include "XServer.h"

/** A desktop's settings daemon on a test's X server: Debian's xsettingsd, which owns the
    XSETTINGS selection and publishes what its file says, as a desktop's daemon does. */
class SettingsDaemon final
{
public:
    struct Settings
    {
        int windowScalingFactor = 0; ///< 0: not published
        int xftDpi = 0;              ///< in dots per inch (published in 1024ths); 0: not published
    };

    SettingsDaemon (const XServer& server, const juce::File& folder);

    /** Publishes these settings (starting the daemon the first time); true once the display
        shows them. */
    bool publish (const Settings& settings);

private:
    juce::MemoryBlock readPublished() const;

    const XServer& server;
    const juce::File file;
    std::unique_ptr<PanelProcess> process;
};
