/*
 * Measures the panel on the rig against reference programs and prints write latency, start-up,
 * idle cost and processor time under music as one table. main prepares the preload, environment, X
 * server, rig and JUCE in that order, then measure runs each part and hands its numbers to an add
 * function that writes the rows. The table is printed only at the end, so a measurement that fails
 * ends the run through fail, with exit code 1 and no table. A missed target only marks its row and
 * leaves the exit code at 0.
 */
#include "FigureTable.h"
#include "Statistics.h"
#include "XServer.h"
#include "inprocess/PrivateSettingsFolder.h"
#include "rig/BenchRig.h"
#include "rig/BoundPanelPicture.h"
#include "rig/MusicComparison.h"
#include "rig/RigWriteLatency.h"
#include "startup/Programs.h"
#include "startup/StartComparison.h"
#include "support/FixedEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
constexpr int moves = 10000;

// Debian's PipeWire runs the graph at 48 kHz alone (default.clock.allowed-rates).
constexpr int stockDesktopRate = 48000;

void addWriteLatencyFigures (FigureTable& table, const RigWriteLatency& latency)
{
    const std::pair<const char*, double LatencyPercentiles::*> percentiles[] { { "p50", &LatencyPercentiles::p50Ms }, { "p99", &LatencyPercentiles::p99Ms } };

    for (const auto& [name, field] : percentiles)
    {
        // The target is on p99; p50 is shown for the shape of the distribution.
        const auto isTarget = std::string (name) == "p99";
        const auto value = latency.panel.*field;
        // The p50 row passes whatever its value; a p99 of 1.2 ms fails, as 1.2 <= 1.0 is false.
        table.add ({ std::string ("write latency on the rig (CH8 fader → channel 8's new value seen on the ALSA card) ") + name,
                     value, "ms", latency.reference.*field, "another client's write of channel 8, seen",
                     isTarget ? "≤ 1 ms" : "—", ! isTarget || value <= 1.0,
                     std::to_string (moves) + " moves each; the eighth write reached the machine after " + formatNumber (latency.atMachine.*field) + " ms" });
    }
}

/** "0.91–1.02–1.13×": the lowest, median and highest of the rounds' ratios. */
std::string describeRatios (const std::vector<double>& ratios)
{
    // The list must not be empty, as both iterators are dereferenced; main's minimum of one repeat
    // sees to that.
    const auto [low, high] = std::minmax_element (ratios.begin(), ratios.end());
    return formatNumber (*low) + "–" + formatNumber (median (ratios)) + "–" + formatNumber (*high) + "×";
}

// Reads the series by position, in the order measureWithoutMusic passes the programs to
// measureStarts: empty window, bound panel, simulated panel. The ratio is between the two medians,
// not taken round by round: 250 ms against 200 ms passes, the limit being 260 ms. The simulated
// panel appears in the note alone and is not judged.
void addStartFigure (FigureTable& table, const std::vector<StartSeries>& starts)
{
    const auto& empty = starts[0].firstFrameMs;
    const auto& onRig = starts[1].firstFrameMs;
    const auto& simulated = starts[2].firstFrameMs;
    const auto startUp = median (onRig), reference = median (empty);

    table.add ({ "start-up on the rig (exec → first frame of the bound panel: controls and the card's rate shown), median", startUp, "ms", reference, "empty window",
                 "≤ 1.3×", startUp <= 1.3 * reference,
                 "panel " + describeSpread (onRig) + " ms; empty " + describeSpread (empty) + " ms; the panel on the simulated machine in the same rounds, controls shown, " + formatNumber (median (simulated)) + " ms" });
}

/** What the panel and its reference each cost in every round, and their ratios round by round. */
struct PairedRounds
{
    std::vector<double> panel, reference, ratios;

    void add (double panelValue, double referenceValue)
    {
        panel.push_back (panelValue);
        reference.push_back (referenceValue);
        // Divided within the round, so a load that slowed both programs in that round largely
        // cancels out. The reference has to be above zero.
        ratios.push_back (panelValue / referenceValue);
    }
};

// The medians shown and the ratio judged are separate calculations. With panel 10, 30, 24 and
// reference 10, 20, 30 the row shows 24 against 20, yet the ratios 1.0, 1.5 and 0.8 have the
// median 1.0, which passes the 1.2 limit.
void addIdleFigures (FigureTable& table, const PairedRounds& processor, const PairedRounds& wakeUps, int seconds)
{
    const auto rounds = std::to_string (processor.ratios.size());
    table.add ({ "idle cost on the rig (CPU time over " + std::to_string (seconds) + " s on screen, silence, sink suspended), median", median (processor.panel), "ms", median (processor.reference), "empty window",
                 "≤ 1.2×", median (processor.ratios) <= 1.2,
                 rounds + " rounds, ratio " + describeRatios (processor.ratios) + " (the median ratio is judged); panel " + describeSpread (processor.panel) + " ms, empty " + describeSpread (processor.reference) + " ms; the sink suspended before and after each round" });
    table.add ({ "wake-ups at rest on the rig (voluntary context switches over the same " + std::to_string (seconds) + " s), median", median (wakeUps.panel), "", median (wakeUps.reference), "empty window",
                 "≤ 1.2×", median (wakeUps.ratios) <= 1.2, rounds + " rounds, ratio " + describeRatios (wakeUps.ratios) });
}

// Processor times stay apart by round for the medians, while picture changes and looks are summed
// over the rounds. The pulse server's time is given in the note only and is not added to the
// mixer's, so the ratio leaves it out.
void addMusicFigure (FigureTable& table, const std::vector<MusicFigures>& rounds, int seconds)
{
    PairedRounds processor;
    std::vector<double> pulseServer;
    int panelChanges = 0, mixerChanges = 0, looks = 0;

    for (const auto& music : rounds)
    {
        processor.add (music.panelMs, music.mixerMs);
        pulseServer.push_back (music.pulseServerMs);
        panelChanges += music.panelChanges;
        mixerChanges += music.mixerChanges;
        looks += music.looks;
    }

    table.add ({ "CPU time with music into the Pelvano sink (" + std::to_string (seconds) + " s, meters moving), median", median (processor.panel), "ms", median (processor.reference),
                 "pavucontrol on the same sink", "≤ 0.5×", median (processor.ratios) <= 0.5,
                 std::to_string (rounds.size()) + " rounds, ratio " + describeRatios (processor.ratios) + " (the median ratio is judged); pictures changed in " + std::to_string (panelChanges) + " and " + std::to_string (mixerChanges) + " of " + std::to_string (looks) + " looks; pipewire-pulse for pavucontrol " + formatNumber (median (pulseServer)) + " ms more (median)" });
}

// Returns 1 so that a caller can report and leave in one statement; the value travels up to main
// as the exit code.
int fail (const std::string& reason)
{
    std::cerr << reason << std::endl;
    return 1;
}

/** PELVANO_RIG_FIGURES=music or start-up measures that figure alone: the others take minutes. */
bool onlyFigure (const std::string& name)
{
    // Unset, or set to a name that is not asked for, this gives false each time, and all the
    // figures are measured.
    const auto* figures = std::getenv ("PELVANO_RIG_FIGURES");
    return figures != nullptr && figures == name;
}

/** The write latency, the start-up and the idle figures. */
int measureWithoutMusic (FigureTable& table, BenchRig& rig, ProgramRuns& runs, const Program& panel, int rounds, int seconds, int repeats)
{
    if (! onlyFigure ("start-up"))
    {
        const auto latency = measureRigWriteLatency (moves);

        if (! latency.has_value())
            return fail ("the panel did not bind the rig's Pelvano, or a write never showed on the card");

        addWriteLatencyFigures (table, *latency);
    }

    // Every program on the rig's environment, the empty window too: umockdev's preload is the rig's.
    auto environment = rig.getProgramEnvironment();
    // Built before PELVANO_MACHINE is set below; each Program keeps its own copy of the
    // environment, so the later change does not reach this one.
    const auto emptyWindow = emptyWindowProgram (environment);
    environment["PELVANO_MACHINE"] = "simulated";
    const auto simulatedPanel = panelProgram (environment);
    const auto boundPanel = boundPanelProgram (panel, stockDesktopRate);
    const auto starts = measureStarts (runs, { emptyWindow, boundPanel, simulatedPanel }, rounds);

    if (! starts.has_value())
        return fail ("a window never showed its content on the rig");

    addStartFigure (table, *starts);

    if (onlyFigure ("start-up"))
        return 0;

    // At silence the sink is suspended before the seconds are counted, and still after them.
    const auto sinkSuspended = [&rig]
    { return rig.waitForSuspendedSink(); };
    PairedRounds idleProcessor, idleWakeUps;

    for (int round = 0; round < repeats; ++round)
    {
        // Both programs are started afresh each round and measured side by side; index 0 is the
        // panel, index 1 the empty window.
        const auto idle = measureIdle (runs, { panel, emptyWindow }, seconds, sinkSuspended);

        if (! idle.has_value())
            return fail ("a window never settled on the rig, or the sink never suspended: " + rig.getSinkState());

        // One sink found awake ends the whole run; the round is not repeated.
        if (rig.getSinkState() != "suspended")
            return fail ("the sink woke while the panel sat at silence: " + rig.getSinkState());

        idleProcessor.add ((*idle)[0].processorMs, (*idle)[1].processorMs);
        idleWakeUps.add ((*idle)[0].wakeUps, (*idle)[1].wakeUps);
    }

    addIdleFigures (table, idleProcessor, idleWakeUps, seconds);
    return 0;
}

/** Every figure of the rig, in the order that keeps each away from the others' processes. */
int measure (BenchRig& rig, XServer& server, int rounds, int seconds, int repeats)
{
    FigureTable table;
    // Needed before the write latency, which opens the panel inside this process; started programs
    // get the rig through their environment instead.
    rig.useInThisProcess();

    auto environment = rig.getProgramEnvironment();
    environment["PELVANO_MACHINE"] = "linux";
    const auto panel = panelProgram (environment);
    ProgramRuns runs (server);

    if (! onlyFigure ("music"))
    {
        if (const auto result = measureWithoutMusic (table, rig, runs, panel, rounds, seconds, repeats); result != 0)
            return result;
    }

    if (onlyFigure ("start-up"))
    {
        table.print();
        return 0;
    }

    std::vector<MusicFigures> music;

    for (int round = 0; round < repeats; ++round)
    {
        const auto once = measureMusic (rig, runs, server, panel, seconds);

        if (! once.has_value())
            return fail ("the panel and pavucontrol did not both show with the music");

        music.push_back (*once);
    }

    addMusicFigure (table, music, seconds);
    table.print();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The rig's USB testbed is seen only by a process that starts under umockdev's preload.
    UsbTestbed::runUnderPreload (argv);

    // This process's own ALSA and system bus clients find the rig through fixed places.
    fixedenvironment::setBeforeAnyThreadStarts();

    // atoi gives 0 for text that is no number, so abc, 0 and -3 all become 1; at least one round
    // keeps the medians and spreads from empty lists. The default of 10 rounds means 30 starts,
    // three programs in each.
    const auto rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    const auto seconds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 10;
    const auto repeats = argc > 3 ? std::max (1, std::atoi (argv[3])) : 3;

    XServer server;

    if (! server.isRunning())
        return fail ("no X server (Xvfb) could be started");

    ::setenv ("DISPLAY", server.getDisplayName().toRawUTF8(), 1);

    BenchRig rig;

    if (const auto problem = rig.start(); ! problem.empty())
        return fail (problem);

    const auto settingsFolder = usePrivateSettingsFolder();

    // Declared outside the block so that JUCE is shut down before the settings folder is deleted.
    // measure returns its failures instead of exiting, so the folder is deleted after a failed run
    // too.
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = measure (rig, server, rounds, seconds, repeats);
        // Has to come while JUCE is still initialised, and after measure, which may have left
        // images in the cache.
        juce::ImageCache::releaseUnusedImages();
    }

    settingsFolder.deleteRecursively();
    return result;
}
