/*
 * Writes the wanted desktop settings to a configuration file, lets a daemon process publish them
 * on the X server, and confirms the result by reading the property back from whichever window owns
 * the settings selection. Publishing compares that property with a copy taken earlier, so the
 * order is fixed: read, write the file, start or signal the process, then poll.
 */
#include "SettingsDaemon.h"

#include "WindowProbe.h"

#include <X11/Xlib.h>

#include <csignal>

SettingsDaemon::SettingsDaemon (const XServer& serverToUse, const juce::File& folder) :
    server (serverToUse),
    file (folder.getChildFile ("xsettingsd.conf"))
{
    folder.createDirectory();
}

bool SettingsDaemon::publish (const Settings& settings)
{
    juce::String text;

    if (settings.windowScalingFactor > 0)
        text << "Gdk/WindowScalingFactor " << settings.windowScalingFactor << "\n";

    // The factor turns 96 dots per inch into 98304.
    if (settings.xftDpi > 0)
        text << "Xft/DPI " << settings.xftDpi * 1024 << "\n";

    // A setting nobody looks at, so that the daemon always has something to publish.
    text << "Net/ThemeName \"Adwaita\"\n";

    // Has to be read before the daemon hears of the new file, or the wait below could take the new
    // content for the old.
    const auto before = readPublished();

    if (! file.replaceWithText (text))
        return false;

    if (process == nullptr)
    {
        const PanelProcess::Environment environment {
            { "DISPLAY", server.getDisplayName().toStdString() },
            { "PATH", "/usr/bin:/bin" },
        };
        process = std::make_unique<PanelProcess> ("/usr/bin/xsettingsd", juce::StringArray { "-c", file.getFullPathName() }, environment, PanelProcess::ErrorOutput::kept);
    }
    else
    {
        // The daemon reads its file again on a hangup.
        process->sendSignal (SIGHUP);
    }

    return WindowProbe::waitFor ([&]
                                 {
        const auto now = readPublished();
        // An empty block means that no owner or no property is there yet, so it never counts as
        // published.
        return now.getSize() > 0 && now != before; },
                                 10000);
}

juce::MemoryBlock SettingsDaemon::readPublished() const
{
    auto* connection = server.getConnection();
    const auto owner = XGetSelectionOwner (connection, XInternAtom (connection, "_XSETTINGS_S0", False));

    if (owner == None)
        return {};

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto property = XInternAtom (connection, "_XSETTINGS_SETTINGS", False);

    // The length is in 32-bit units, so up to 16384 bytes are read.
    if (XGetWindowProperty (connection, owner, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &remaining, &data) != Success)
        return {};

    juce::MemoryBlock result (data, data != nullptr ? count : 0);

    if (data != nullptr)
        XFree (data);

    return result;
}
