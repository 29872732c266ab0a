#pragma once

#include "app/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Reads the desktop's settings from the display and tells when they change: the X resources on
    the root window (xrdb) and what a settings daemon publishes through XSETTINGS.

    It keeps a connection to the display of its own, so that the root window's and the settings
    owner's property changes reach it and not JUCE's windows, and reads that connection from the
    message loop only when the server has written to it: no timer, nothing while nothing changes.
    A settings daemon that starts, ends or is replaced later is followed too.
*/
class DesktopSettingsWatch final
{
public:
    /** Without a display to connect to, nothing is read and nothing is told. */
    explicit DesktopSettingsWatch (std::function<void()> onChange);
    ~DesktopSettingsWatch();

    /** The settings as the display last told them. */
    const DesktopSettings& getSettings() const noexcept { return settings; }

private:
    struct Connection;

    void readEvents();
    bool takeChangeEvents();
    void readSettings();
    void watchSettingsOwner();

    std::unique_ptr<Connection> connection;
    DesktopSettings settings;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE (DesktopSettingsWatch)
};
