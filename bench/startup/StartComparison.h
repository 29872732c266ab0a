#pragma once

#include "startup/ProgramRuns.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

/** What the starts of one program measured, one value per start. */
struct StartSeries
{
    std::vector<double> firstFrameMs, peakMiB;

    void add (const StartFigures& figures);
};

/** "10 runs, 46.39–86.47": how many values and their range. */
std::string describeSpread (const std::vector<double>& values);

/** Starts each program once per round, in turn, so that a busy moment of a shared machine hits
    all alike; one series per program, or nothing if a window never showed its content. */
std::optional<std::vector<StartSeries>> measureStarts (ProgramRuns& runs, const std::vector<Program>& programs, int rounds);

/** What a program cost while it sat on screen: processor time in ms and wake-ups. */
struct RestFigures
{
    double processorMs = 0.0;
    double wakeUps = 0.0;
};

/** Whether what the programs are measured in has come to rest (a sound server's sink suspended). */
using RestCheck = std::function<bool()>;

/** The programs sit on screen over the same seconds, from the moment the check holds; what each
    cost, or nothing if a window never showed its content or the check never held. */
std::optional<std::vector<RestFigures>> measureIdle (
    ProgramRuns& runs, const std::vector<Program>& programs, int seconds,
    const RestCheck& atRest = []
    { return true; });
