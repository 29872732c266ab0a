/*
 * Runs programs against each other and collects their figures by program, in the order they were
 * passed. measureStarts starts them one at a time, while measureIdle keeps them all running and
 * measures them over the same seconds. Either returns nothing as soon as one program fails.
 */
#include "startup/StartComparison.h"

#include "FigureTable.h"

#include <algorithm>

void StartSeries::add (const StartFigures& figures)
{
    firstFrameMs.push_back (figures.firstFrameMs);
    peakMiB.push_back (figures.peakMiB);
}

std::string describeSpread (const std::vector<double>& values)
{
    // Needs at least one value, since both iterators are dereferenced.
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    return std::to_string (values.size()) + " runs, " + formatNumber (*low) + "–" + formatNumber (*high);
}

std::optional<std::vector<StartSeries>> measureStarts (ProgramRuns& runs, const std::vector<Program>& programs, int rounds)
{
    std::vector<StartSeries> series (programs.size());

    for (int round = 0; round < rounds; ++round)
    {
        // Every program takes its turn within each round, so a slow drift of the machine falls on
        // all of them alike.
        for (size_t i = 0; i < programs.size(); ++i)
        {
            const auto figures = runs.startOnce (programs[i]);

            if (! figures.has_value())
                return std::nullopt;

            series[i].add (*figures);
        }
    }

    return series;
}

std::optional<std::vector<RestFigures>> measureIdle (ProgramRuns& runs, const std::vector<Program>& programs, int seconds, const RestCheck& atRest)
{
    // Holds the processes until the function returns, so that none is released before the last
    // reading.
    std::vector<std::unique_ptr<PanelProcess>> processes;
    std::vector<pid_t> pids;

    for (const auto& program : programs)
    {
        processes.push_back (runs.startAndSettle (program));

        if (processes.back() == nullptr)
            return std::nullopt;

        pids.push_back (processes.back()->getPid());
    }

    // Asked only once all the programs have settled, just before counting begins.
    if (! atRest())
        return std::nullopt;

    std::vector<double> wakeUpsBefore;

    for (const auto pid : pids)
        wakeUpsBefore.push_back (readWakeUps (pid));

    const auto processorTimes = measureProcessorTimes (pids, seconds);
    std::vector<RestFigures> figures;

    for (size_t i = 0; i < pids.size(); ++i)
        figures.push_back ({ processorTimes[i], readWakeUps (pids[i]) - wakeUpsBefore[i] });

    return figures;
}
