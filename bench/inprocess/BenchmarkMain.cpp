#include "FigureTable.h"
#include "XServer.h"
#include "inprocess/PrivateSettingsFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;

/** Shows every run as Google Benchmark does and keeps its figures for the summary. */
class KeepingReporter final : public benchmark::ConsoleReporter
{
public:
    // Plain text: the summary rows that follow must start their lines.
    KeepingReporter() :
        ConsoleReporter (OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
                kept.emplace (nameOf (run), run);
            else if (run.report_rms)
                fitErrors[run.run_name.function_name] = run.GetAdjustedRealTime();
        }

        ConsoleReporter::ReportRuns (runs);
    }

    double counter (const std::string& name, const std::string& counterName) const
    {
        const auto found = kept.find (name);
        return found != kept.end() && found->second.counters.count (counterName) != 0 ? (double) found->second.counters.at (counterName) : 0.0;
    }

    /** The time of one iteration, in the unit the benchmark reports in. */
    double time (const std::string& name) const
    {
        const auto found = kept.find (name);
        return found != kept.end() ? found->second.GetAdjustedRealTime() : 0.0;
    }

    /** How far, as a share of the mean, the times stray from the complexity fitted to them. */
    double fitError (const std::string& name) const
    {
        const auto found = fitErrors.find (name);
        return found != fitErrors.end() ? found->second : 1.0;
    }

private:
    /** The name and arguments, without the settings (such as a fixed iteration count) Google Benchmark appends. */
    static std::string nameOf (const Run& run)
    {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }

    std::map<std::string, Run> kept;
    std::map<std::string, double> fitErrors;
};

void addLatencyFigures (FigureTable& table, const KeepingReporter& runs)
{
    for (const auto& [percentileName, counterName] : { std::pair { "p50", "p50_ms" }, std::pair { "p99", "p99_ms" } })
    {
        // The target is on p99; p50 is shown for the shape of the distribution.
        const auto isTarget = std::string (percentileName) == "p99";
        const auto value = runs.counter ("WriteLatency/FaderMove", counterName);
        table.add ({ std::string ("write latency (fader → 8th channel write) ") + percentileName, value, "ms",
                     runs.counter ("WriteLatency/PostedMessage", counterName), "posted no-op message",
                     isTarget ? "≤ 1 ms" : "—", ! isTarget || value <= 1.0, "10,000 moves" });
    }
}

void addResizeFigure (FigureTable& table, const KeepingReporter& runs)
{
    const auto name = "ResizeStep/Sweep374To748";
    const auto value = runs.counter (name, "median_ms");
    table.add ({ "resize step (rescale, layout, repaint into an image), median", value, "ms", frameMs, "60 Hz frame",
                 "≤ ¼ frame", value <= frameMs / 4.0,
                 "p90 " + formatNumber (runs.counter (name, "p90_ms")) + " ms, step to 748 wide " + formatNumber (runs.counter (name, "full_size_ms")) + " ms" });
}

void addStormFigures (FigureTable& table, const KeepingReporter& runs)
{
    const auto name = "EventStorm/TenThousandPerSecond";
    const auto stall = runs.counter (name, "longest_stall_ms");
    const auto before = runs.counter (name, "rss_before_MiB"), after = runs.counter (name, "rss_after_MiB");
    const auto shown = runs.counter (name, "last_value_shown") != 0.0;

    table.add ({ "event storm: longest message-thread stall", stall, "ms", {}, {}, "≤ 50 ms", stall <= 50.0, "10,000 changes/s for 5 s" });
    table.add ({ "event storm: memory after (before " + formatNumber (before) + " MiB)", after, "MiB", {}, {}, "flat (≤ +1 MiB)", after - before <= 1.0, {} });
    table.add ({ "event storm: last values shown", shown ? 1.0 : 0.0, "(1 = yes)", {}, {}, "shown", shown, {} });
}

void addBindingFigures (FigureTable& table, const KeepingReporter& runs)
{
    // Linear: the times lie close to a straight line through the origin (Google Benchmark's O(N) fit).
    const auto fitError = runs.fitError ("BindingScale");
    const auto linear = fitError <= 0.2;
    const auto linearity = "O(N) fit error " + formatNumber (100.0 * fitError) + " %";

    for (const auto count : { 1, 10, 100, 1000 })
    {
        const auto value = runs.time ("BindingScale/" + std::to_string (count)) / 1000.0;
        const auto perDevice = formatNumber (1000.0 * value / count) + " µs a device";
        table.add ({ "binding scale: CreateInputDeviceArray, " + std::to_string (count) + " devices", value, "ms", {}, {}, count == 1000 ? "≤ 10 ms, linear" : "linear", linear && (count != 1000 || value <= 10.0), count == 1000 ? perDevice + ", " + linearity : perDevice });
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // The panel draws and opens windows: on an X server of the run's own, as the tests do.
    const XServer server;

    if (! server.isRunning())
        return 1;

    ::setenv ("DISPLAY", server.getDisplayName().toRawUTF8(), 1);
    const auto settingsFolder = usePrivateSettingsFolder();

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        KeepingReporter runs;
        benchmark::RunSpecifiedBenchmarks (&runs);
        benchmark::Shutdown();

        FigureTable table;
        addLatencyFigures (table, runs);
        addResizeFigure (table, runs);
        addStormFigures (table, runs);
        addBindingFigures (table, runs);
        table.print();
        juce::ImageCache::releaseUnusedImages();
    }

    settingsFolder.deleteRecursively();
    return 0;
}
