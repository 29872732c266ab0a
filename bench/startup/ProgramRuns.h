#pragma once

#include "PanelProcess.h"
#include "startup/FirstFrameWatch.h"
#include "startup/TemporaryFolder.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

/** A program under test: its binary, its arguments, what it has in its environment besides the
    display and its own folders, the title of its window, what its first frame shows, and the
    files it finds in its configuration folder at each start (path under it → text). */
struct Program
{
    juce::String binary;
    juce::StringArray arguments;
    PanelProcess::Environment environment;
    juce::String windowTitle;
    ContentTest showsContent;
    std::map<juce::String, juce::String> configFiles = {};
};

/** What one start of a program measured. */
struct StartFigures
{
    double firstFrameMs = 0.0;
    double peakMiB = 0.0;
};

/** Starts programs under one X server, each with a home, settings and runtime folder of its own,
    as a user who has never run it before would. */
class ProgramRuns final
{
public:
    explicit ProgramRuns (XServer& serverToUse);
    ~ProgramRuns();

    /** Starts the program, waits for its first frame and a second more, ends it; nothing if no
        frame showed the content. */
    std::optional<StartFigures> startOnce (const Program& program);

    /** Starts the program and returns a second after its first frame; nothing if none came. */
    std::unique_ptr<PanelProcess> startAndSettle (const Program& program);

private:
    std::unique_ptr<PanelProcess> launch (const Program& program, std::optional<double>& firstFrameMs);

    XServer& server;
    TemporaryFolder root { "pelvano-bench" };
    int launches = 0;
};

/** The processor time the process's live threads have used so far, in milliseconds. */
double readProcessorTimeMs (pid_t pid);

/** How often the process's live threads have gone to sleep of their own accord so far (their
    voluntary context switches): each is a wake-up later, so at rest it counts the wake-ups. */
double readWakeUps (pid_t pid);

/** The processor time each process uses over the same seconds, in milliseconds. */
std::vector<double> measureProcessorTimes (const std::vector<pid_t>& pids, int seconds);
