#include "rig/MusicComparison.h"

#include "PixelDifference.h"
#include "WindowProbe.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <iostream>
#include <thread>

namespace
{
constexpr int looks = 10;
constexpr auto lookInterval = std::chrono::milliseconds (100);

// Time for both windows to draw what the move uncovered before their time is measured.
constexpr auto settleAfterMove = std::chrono::seconds (1);

// Long enough for both starts, the measured seconds and the looks after them.
constexpr int musicSeconds = 60;

const char* const mixerTitle = "Volume Control";

/** GTK's accent blue: the sink's volume slider and its peak meter, once the sink is listed. */
bool showsSink (const Picture& picture)
{
    const auto accent = juce::Colour (53, 132, 228);
    const auto blue = std::count_if (picture.pixels.begin(), picture.pixels.end(), [accent] (auto pixel)
                                     { return juce::Colour (0xff000000 | pixel) == accent; });
    return blue >= 100;
}

/** A GTK program without a desktop session: no accessibility bus, settings in memory, and a
    session bus that is not there (else libdbus would start one through the display). */
Program mixerProgram (const std::string& pulseServer, const juce::File& folder)
{
    return { "/usr/bin/pavucontrol", { "--tab=3" }, { { "PULSE_SERVER", pulseServer }, { "NO_AT_BRIDGE", "1" }, { "GSETTINGS_BACKEND", "memory" }, { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.getChildFile ("no-session-bus").getFullPathName().toStdString() } }, mixerTitle, showsSink };
}

/** Without a window manager the windows open where they ask to, the panel in the middle of the
    screen: both move to its left edge, side by side, so that neither covers the other's meters. */
void placeSideBySide (const XServer& server, const WindowProbe& probe, XWindowId panelWindow, XWindowId mixerWindow)
{
    const auto panelBounds = probe.getBounds (panelWindow);
    XMoveWindow (server.getConnection(), panelWindow, 0, panelBounds.getY());
    XMoveWindow (server.getConnection(), mixerWindow, panelBounds.getWidth(), panelBounds.getY());
    XSync (server.getConnection(), False);
}

/** How many of the looks at each window, one every interval, found its picture changed since the
    look before; the last look at each is saved for a person to see. */
std::pair<int, int> countChanges (const WindowProbe& probe, XWindowId panelWindow, XWindowId mixerWindow)
{
    juce::Image panelBefore, mixerBefore;
    std::pair<int, int> changes {};

    for (int look = 0; look <= looks; ++look)
    {
        const auto panelNow = probe.capture (probe.getBounds (panelWindow));
        const auto mixerNow = probe.capture (probe.getBounds (mixerWindow));

        if (look > 0)
        {
            changes.first += sameImages (panelBefore, panelNow) ? 0 : 1;
            changes.second += sameImages (mixerBefore, mixerNow) ? 0 : 1;
        }

        panelBefore = panelNow;
        mixerBefore = mixerNow;
        std::this_thread::sleep_for (lookInterval);
    }

    saveScreenshot (panelBefore, "rig-music-panel");
    saveScreenshot (mixerBefore, "rig-music-pavucontrol");
    return changes;
}
} // namespace

std::optional<MusicFigures> measureMusic (BenchRig& rig, ProgramRuns& runs, XServer& server, const Program& panel, int seconds)
{
    const auto pulseServer = rig.startPulseServer();

    if (! pulseServer.has_value())
    {
        std::cerr << "pipewire-pulse did not start" << std::endl;
        return std::nullopt;
    }

    const auto music = rig.playMusic (musicSeconds);
    const auto folder = juce::File::createTempFile ("pelvano-bench-mixer");
    const auto panelProcess = runs.startAndSettle (panel);
    const auto mixerProcess = runs.startAndSettle (mixerProgram (*pulseServer, folder));

    if (panelProcess == nullptr || mixerProcess == nullptr)
    {
        std::cerr << (panelProcess == nullptr ? "the panel" : "pavucontrol") << " never showed with the music" << std::endl;
        return std::nullopt;
    }

    const WindowProbe probe (server.getConnection());
    const auto panelWindows = probe.findWindows (panel.windowTitle), mixerWindows = probe.findWindows (mixerTitle);

    if (panelWindows.size() != 1 || mixerWindows.size() != 1)
        return std::nullopt;

    placeSideBySide (server, probe, panelWindows.getFirst(), mixerWindows.getFirst());
    std::this_thread::sleep_for (settleAfterMove);
    const auto used = measureProcessorTimes ({ panelProcess->getPid(), mixerProcess->getPid(), rig.getPulseServerPid() }, seconds);
    const auto [panelChanges, mixerChanges] = countChanges (probe, panelWindows.getFirst(), mixerWindows.getFirst());
    return MusicFigures { used[0], used[1], used[2], panelChanges, mixerChanges, looks };
}
