#include "FigureTable.h"
#include "Statistics.h"
#include "startup/ProgramRuns.h"

#include <algorithm>
#include <iostream>
#include <thread>

namespace
{
constexpr int menuStripHeight = 24;

/** The fader knobs' artwork: bright pink or white pixels in the faders' band, where the background
    is dark. Linked pairs show the pink highlight knob, unlinked ones the pale normal knob.
*/
bool showsFaderKnobs (const Picture& picture)
{
    const auto artworkHeight = picture.height - menuStripHeight;
    const auto top = menuStripHeight + (int) (0.17 * artworkHeight), bottom = menuStripHeight + (int) (0.70 * artworkHeight);
    int knobPixels = 0;

    for (int y = juce::jmax (0, top); y < bottom; ++y)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            const auto colour = picture.at (x, y);
            knobPixels += colour.getRed() > 180 && colour.getGreen() > 90 && colour.getBlue() > 100 ? 1 : 0;
        }
    }

    return knobPixels >= 200;
}

/** The empty window's one colour over nearly all of it. */
bool showsFill (const Picture& picture)
{
    const auto fill = juce::Colours::darkslategrey;
    const auto filled = std::count_if (picture.pixels.begin(), picture.pixels.end(), [fill] (auto pixel)
                                       { return juce::Colour (0xff000000 | pixel) == fill; });
    return (double) filled >= 0.9 * (double) picture.pixels.size();
}

const Program panel { PanelProcess::getBinaryPath(), "Pelvano v2.0.0.0", showsFaderKnobs };
const Program emptyWindow { PELVANO_EMPTY_WINDOW_PATH, "Empty JUCE window", showsFill };

struct Series
{
    std::vector<double> firstFrameMs, peakMiB;

    void add (const StartFigures& figures)
    {
        firstFrameMs.push_back (figures.firstFrameMs);
        peakMiB.push_back (figures.peakMiB);
    }
};

std::string describeSpread (const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    return std::to_string (values.size()) + " runs, " + formatNumber (*low) + "–" + formatNumber (*high);
}

/** Alternates the two programs, so that a busy moment of the shared machine hits both alike. */
bool measureStarts (ProgramRuns& runs, int count, Series& panelSeries, Series& emptySeries)
{
    for (int i = 0; i < count; ++i)
    {
        const auto empty = runs.startOnce (emptyWindow);
        const auto full = runs.startOnce (panel);

        if (! empty.has_value() || ! full.has_value())
            return false;

        emptySeries.add (*empty);
        panelSeries.add (*full);
    }

    return true;
}

/** Both programs sit on screen over the same seconds; processor time each used, in ms. */
std::optional<std::pair<double, double>> measureIdle (ProgramRuns& runs, int seconds)
{
    const auto panelProcess = runs.startAndSettle (panel);
    const auto emptyProcess = runs.startAndSettle (emptyWindow);

    if (panelProcess == nullptr || emptyProcess == nullptr)
        return std::nullopt;

    const auto panelBefore = readProcessorTimeMs (panelProcess->getPid());
    const auto emptyBefore = readProcessorTimeMs (emptyProcess->getPid());
    std::this_thread::sleep_for (std::chrono::seconds (seconds));

    return std::make_pair (readProcessorTimeMs (panelProcess->getPid()) - panelBefore,
                           readProcessorTimeMs (emptyProcess->getPid()) - emptyBefore);
}
} // namespace

int main (int argc, char* argv[])
{
    const auto runCount = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    const auto idleSeconds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 10;

    XServer server;

    if (! server.isRunning())
    {
        std::cerr << "no X server (Xvfb) could be started" << std::endl;
        return 1;
    }

    ProgramRuns runs (server);
    Series panelSeries, emptySeries;

    if (! measureStarts (runs, runCount, panelSeries, emptySeries))
    {
        std::cerr << "a window never settled" << std::endl;
        return 1;
    }

    const auto idle = measureIdle (runs, idleSeconds);

    if (! idle.has_value())
    {
        std::cerr << "a window never settled for the idle run" << std::endl;
        return 1;
    }

    const auto startUp = median (panelSeries.firstFrameMs), startUpReference = median (emptySeries.firstFrameMs);
    const auto peak = median (panelSeries.peakMiB), peakReference = median (emptySeries.peakMiB);

    FigureTable table;
    table.add ({ "start-up (exec → first frame, controls shown), median", startUp, "ms", startUpReference, "empty window",
                 "≤ 1.3×", startUp <= 1.3 * startUpReference,
                 "panel " + describeSpread (panelSeries.firstFrameMs) + " ms; empty " + describeSpread (emptySeries.firstFrameMs) + " ms" });
    table.add ({ "peak memory (peak RSS of the same runs), median", peak, "MiB", peakReference, "empty window", "≤ 2×", peak <= 2.0 * peakReference, {} });
    table.add ({ "idle cost (CPU time over " + std::to_string (idleSeconds) + " s on screen)", idle->first, "ms", idle->second, "empty window", "≤ 1.2×", idle->first <= 1.2 * idle->second, {} });
    table.print();
    return 0;
}
