/*
 * Compares the panel program with an empty window on one X server and prints a table of start-up
 * time, peak memory, idle processor time and wake-ups. The start rounds run first and supply
 * medians; one shared idle period then supplies the resting costs. Each figure is judged as a
 * ratio to the empty window's, so the limits don't depend on the machine's absolute speed.
 */
#include "FigureTable.h"
#include "Statistics.h"
#include "startup/Programs.h"
#include "startup/StartComparison.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
    // Text that is not a number reads as 0 and is raised to 1, so at least one round runs and the
    // medians have a value.
    const auto runCount = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    const auto idleSeconds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 10;

    XServer server;

    if (! server.isRunning())
    {
        std::cerr << "no X server (Xvfb) could be started" << std::endl;
        return 1;
    }

    const auto panel = panelProgram ({ { "PELVANO_MACHINE", "simulated" } });
    const auto emptyWindow = emptyWindowProgram ({});

    ProgramRuns runs (server);
    // Results come back in the order of this list: the empty window is 0 and the panel 1, the
    // reverse of the idle run below.
    const auto starts = measureStarts (runs, { emptyWindow, panel }, runCount);

    if (! starts.has_value())
    {
        std::cerr << "a window never settled" << std::endl;
        return 1;
    }

    const auto idle = measureIdle (runs, { panel, emptyWindow }, idleSeconds);

    if (! idle.has_value())
    {
        std::cerr << "a window never settled for the idle run" << std::endl;
        return 1;
    }

    const auto& emptySeries = (*starts)[0];
    const auto& panelSeries = (*starts)[1];
    const auto startUp = median (panelSeries.firstFrameMs), startUpReference = median (emptySeries.firstFrameMs);
    const auto peak = median (panelSeries.peakMiB), peakReference = median (emptySeries.peakMiB);
    const auto idleCost = (*idle)[0].processorMs, idleReference = (*idle)[1].processorMs;
    const auto wakeUps = (*idle)[0].wakeUps, wakeUpsReference = (*idle)[1].wakeUps;

    FigureTable table;
    // With an empty window at 40 ms, the panel passes up to 52 ms.
    table.add ({ "start-up (exec → first frame, controls shown), median", startUp, "ms", startUpReference, "empty window",
                 "≤ 1.3×", startUp <= 1.3 * startUpReference,
                 "panel " + describeSpread (panelSeries.firstFrameMs) + " ms; empty " + describeSpread (emptySeries.firstFrameMs) + " ms" });
    table.add ({ "peak memory (peak RSS of the same runs), median", peak, "MiB", peakReference, "empty window", "≤ 2×", peak <= 2.0 * peakReference, {} });
    table.add ({ "idle cost (CPU time over " + std::to_string (idleSeconds) + " s on screen)", idleCost, "ms", idleReference, "empty window", "≤ 1.2×", idleCost <= 1.2 * idleReference, {} });
    table.add ({ "wake-ups at rest (voluntary context switches over the same " + std::to_string (idleSeconds) + " s)", wakeUps, "", wakeUpsReference, "empty window", "≤ 1.2×", wakeUps <= 1.2 * wakeUpsReference, {} });
    table.print();
    // A missed limit still returns 0; 1 means that measuring failed.
    return 0;
}
