#include "FigureTable.h"
#include "Statistics.h"
#include "XServer.h"
#include "inprocess/PrivateSettingsFolder.h"
#include "rig/BenchRig.h"
#include "rig/MusicComparison.h"
#include "rig/RigWriteLatency.h"
#include "startup/Programs.h"
#include "startup/StartComparison.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
constexpr int moves = 10000;

void addWriteLatencyFigures (FigureTable& table, const RigWriteLatency& latency)
{
    const std::pair<const char*, double LatencyPercentiles::*> percentiles[] { { "p50", &LatencyPercentiles::p50Ms }, { "p99", &LatencyPercentiles::p99Ms } };

    for (const auto& [name, field] : percentiles)
    {
        // The target is on p99; p50 is shown for the shape of the distribution.
        const auto isTarget = std::string (name) == "p99";
        const auto value = latency.panel.*field;
        table.add ({ std::string ("write latency on the rig (CH8 fader → channel 8's new value seen on the ALSA card) ") + name,
                     value, "ms", latency.reference.*field, "another client's write of channel 8, seen",
                     isTarget ? "≤ 1 ms" : "—", ! isTarget || value <= 1.0,
                     std::to_string (moves) + " moves each; the eighth write reached the machine after " + formatNumber (latency.atMachine.*field) + " ms" });
    }
}

void addStartFigures (FigureTable& table, const std::vector<StartSeries>& starts, const std::vector<RestFigures>& idle, int idleSeconds)
{
    const auto& empty = starts[0].firstFrameMs;
    const auto& onRig = starts[1].firstFrameMs;
    const auto& simulated = starts[2].firstFrameMs;
    const auto startUp = median (onRig), reference = median (empty);

    table.add ({ "start-up on the rig (exec → first frame, controls shown), median", startUp, "ms", reference, "empty window",
                 "≤ 1.3×", startUp <= 1.3 * reference,
                 "panel " + describeSpread (onRig) + " ms; empty " + describeSpread (empty) + " ms; the panel on the simulated machine in the same rounds " + formatNumber (median (simulated)) + " ms" });
    table.add ({ "idle cost on the rig (CPU time over " + std::to_string (idleSeconds) + " s on screen, silence)", idle[0].processorMs, "ms", idle[1].processorMs, "empty window",
                 "≤ 1.2×", idle[0].processorMs <= 1.2 * idle[1].processorMs, "PipeWire session running, nothing playing" });
    table.add ({ "wake-ups at rest on the rig (voluntary context switches over the same " + std::to_string (idleSeconds) + " s)", idle[0].wakeUps, "", idle[1].wakeUps, "empty window", "≤ 1.2×", idle[0].wakeUps <= 1.2 * idle[1].wakeUps, {} });
}

void addMusicFigure (FigureTable& table, const MusicFigures& music, int seconds)
{
    table.add ({ "CPU time with music into the Pelvano sink (" + std::to_string (seconds) + " s, meters moving)", music.panelMs, "ms", music.mixerMs,
                 "pavucontrol on the same sink", "≤ 0.5×", music.panelMs <= 0.5 * music.mixerMs,
                 "pictures changed in " + std::to_string (music.panelChanges) + " and " + std::to_string (music.mixerChanges) + " of " + std::to_string (music.looks) + " looks; pipewire-pulse for pavucontrol " + formatNumber (music.pulseServerMs) + " ms more" });
}

int fail (const std::string& reason)
{
    std::cerr << reason << std::endl;
    return 1;
}

/** Every figure of the rig, in the order that keeps each away from the others' processes. */
int measure (BenchRig& rig, XServer& server, int rounds, int seconds)
{
    FigureTable table;
    rig.useInThisProcess();

    const auto latency = measureRigWriteLatency (moves);

    if (! latency.has_value())
        return fail ("the panel did not bind the rig's Pelvano, or a write never showed on the card");

    addWriteLatencyFigures (table, *latency);

    // Every program on the rig's environment, the empty window too: umockdev's preload is the rig's.
    auto environment = rig.getProgramEnvironment();
    const auto emptyWindow = emptyWindowProgram (environment);
    environment["PELVANO_MACHINE"] = "simulated";
    const auto simulatedPanel = panelProgram (environment);
    environment["PELVANO_MACHINE"] = "linux";
    const auto panel = panelProgram (environment);

    ProgramRuns runs (server);
    const auto starts = measureStarts (runs, { emptyWindow, panel, simulatedPanel }, rounds);
    const auto idle = starts.has_value() ? measureIdle (runs, { panel, emptyWindow }, seconds) : std::nullopt;

    if (! idle.has_value())
        return fail ("a window never settled on the rig");

    addStartFigures (table, *starts, *idle, seconds);

    const auto music = measureMusic (rig, runs, server, panel, seconds);

    if (! music.has_value())
        return fail ("the panel and pavucontrol did not both show with the music");

    addMusicFigure (table, *music, seconds);
    table.print();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The rig's USB testbed is seen only by a process that starts under umockdev's preload.
    UsbTestbed::runUnderPreload (argv);

    const auto rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    const auto seconds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 10;

    XServer server;

    if (! server.isRunning())
        return fail ("no X server (Xvfb) could be started");

    ::setenv ("DISPLAY", server.getDisplayName().toRawUTF8(), 1);

    BenchRig rig;

    if (const auto problem = rig.start(); ! problem.empty())
        return fail (problem);

    const auto settingsFolder = usePrivateSettingsFolder();

    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = measure (rig, server, rounds, seconds);
        juce::ImageCache::releaseUnusedImages();
    }

    settingsFolder.deleteRecursively();
    return result;
}
