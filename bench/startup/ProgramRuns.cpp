/*
 * Starts each program in fresh folders under the X server, times its first frame, and reads what a
 * process has used from /proc. launch does the shared work: startOnce then kills the process and
 * keeps the figures, while startAndSettle hands the running process to its caller. The free
 * functions read running totals by process id, so a cost over a span is the difference of two
 * readings.
 */
#include "startup/ProgramRuns.h"

#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
constexpr int startTimeoutMs = 20000;

// Time for what follows the first frame (timers, the rest of the set-up) to count in the peak.
constexpr auto afterFirstFrame = std::chrono::seconds (1);
} // namespace

ProgramRuns::ProgramRuns (XServer& serverToUse) :
    server (serverToUse)
{
}

ProgramRuns::~ProgramRuns() = default;

// Hands back the process whether or not a frame came; an empty firstFrameMs is how callers learn
// of the timeout.
std::unique_ptr<PanelProcess> ProgramRuns::launch (const Program& program, std::optional<double>& firstFrameMs)
{
    // A folder per start: no settings file, no instance channel left over from an earlier start.
    const auto home = root.getFile().getChildFile (juce::String (++launches));
    home.getChildFile ("config").createDirectory();

    for (const auto& [path, text] : program.configFiles)
    {
        const auto file = home.getChildFile ("config").getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    // XDG runtime folders are expected to be open to their owner alone, hence 0700.
    home.getChildFile ("runtime").createDirectory();
    ::chmod (home.getChildFile ("runtime").getFullPathName().toRawUTF8(), 0700);

    PanelProcess::Environment environment {
        { "DISPLAY", server.getDisplayName().toStdString() },
        { "HOME", home.getFullPathName().toStdString() },
        { "XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toStdString() },
        { "XDG_RUNTIME_DIR", home.getChildFile ("runtime").getFullPathName().toStdString() },
        { "PATH", juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() },
    };
    // insert keeps keys that are already there, so a program's entry for HOME or XDG_RUNTIME_DIR
    // cannot replace the folders made above.
    environment.insert (program.environment.begin(), program.environment.end());

    // Read before the process is created, so the cost of creating it counts as start-up.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    auto process = std::make_unique<PanelProcess> (program.binary, program.arguments, environment);
    firstFrameMs = FirstFrameWatch (server.getConnection(), program.windowTitle).watch (startMs, startTimeoutMs, program.showsContent);
    std::this_thread::sleep_for (afterFirstFrame);
    return process;
}

std::optional<StartFigures> ProgramRuns::startOnce (const Program& program)
{
    std::optional<double> firstFrame;
    auto process = launch (program, firstFrame);

    process->sendSignal (SIGKILL);
    process->waitForExit (5000);
    const auto peak = process->getPeakResidentKiB();

    if (! firstFrame.has_value() || ! peak.has_value())
        return std::nullopt;

    return StartFigures { *firstFrame, (double) *peak / 1024.0 };
}

std::unique_ptr<PanelProcess> ProgramRuns::startAndSettle (const Program& program)
{
    std::optional<double> firstFrame;
    auto process = launch (program, firstFrame);
    return firstFrame.has_value() ? std::move (process) : nullptr;
}

double readProcessorTimeMs (pid_t pid)
{
    // Each thread's schedstat starts with its time on a processor in nanoseconds: finer than
    // the clock ticks of /proc/<pid>/stat, which an idle program hardly ever reaches.
    const auto tasks = juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false);
    // Summed over threads: 2500000 ns and 1500000 ns give 4 ms. A process that has gone has no
    // task folders and reads as 0.
    double nanoseconds = 0.0;

    for (const auto& task : tasks)
        nanoseconds += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();

    return nanoseconds / 1.0e6;
}

double readWakeUps (pid_t pid)
{
    const auto tasks = juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false);
    double switches = 0.0;

    // The test is on the start of the line because nonvoluntary_ctxt_switches: contains the same
    // words and must not be counted.
    for (const auto& task : tasks)
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                switches += line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();

    return switches;
}

std::vector<double> measureProcessorTimes (const std::vector<pid_t>& pids, int seconds)
{
    // The totals run from each process's start, so these readings are taken off the later ones;
    // both loops go in the same order, which gives each process nearly the same span.
    std::vector<double> before;

    for (const auto pid : pids)
        before.push_back (readProcessorTimeMs (pid));

    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    std::vector<double> used;

    for (size_t i = 0; i < pids.size(); ++i)
        used.push_back (readProcessorTimeMs (pids[i]) - before[i]);

    return used;
}
