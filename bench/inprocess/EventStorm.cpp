/*
 * Floods a simulated machine with volume changes from a second thread while the benchmark's own
 * thread runs the panel's message loop. Meanwhile StallWatch posts stamped messages from a third
 * thread, and the longest wait shows how far the loop fell behind. After the storm is joined and
 * the panel has settled, the labels are compared with the last values sent, and resident memory is
 * reported from before and after.
 */
#include "inprocess/BenchPanel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int stormSeconds = 5, changesPerMillisecond = 10, channels = 8;

double readResidentMiB()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    // The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100
    // MiB.
    return fields[1].getDoubleValue() * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Posts a stamped message every millisecond and keeps the longest wait for delivery. */
class StallWatch final
{
public:
    StallWatch() :
        thread ([this]
                { run(); }) {}

    ~StallWatch()
    {
        stopping = true;
        thread.join();
    }

    double getLongestStallMs() const { return state->longestMs; }

private:
    struct Shared
    {
        std::atomic<double> longestMs { 0.0 };
    };

    void run()
    {
        while (! stopping)
        {
            const auto sentMs = juce::Time::getMillisecondCounterHiRes();
            // The message holds its own reference to the shared state, so one delivered after the
            // watch is destroyed still has somewhere to write.
            juce::MessageManager::callAsync ([shared = state, sentMs]
                                             {
                const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - sentMs;

                // A plain compare and store is enough, because these callbacks all run one after
                // another on the message thread.
                if (waitedMs > shared->longestMs)
                    shared->longestMs = waitedMs; });
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::shared_ptr<Shared> state = std::make_shared<Shared>();
    std::atomic<bool> stopping { false };
    // Declared last, so that the state and the stop flag exist before run() starts using them.
    std::thread thread;
};

/** Another program: ten thousand volume changes a second, round the eight channels. */
std::array<float, channels> runStorm (platform::SimulatedMachine& machine, platform::ObjectId device)
{
    std::array<float, channels> last {};
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::seconds (stormSeconds);

    // The deadline moves by a fixed millisecond, not from the current time, so a late turn is
    // followed by shorter waits and all 50000 changes are still sent.
    for (int change = 0; next < end; next += std::chrono::milliseconds (1))
    {
        for (int i = 0; i < changesPerMillisecond; ++i, ++change)
        {
            const auto channel = change % channels;
            // Each round of eight channels goes half a decibel lower, from 0 to -63.5 dB, then
            // starts over: change 17 sets channel index 1 to -1.0 dB.
            last[(size_t) channel] = -0.5f * (float) ((change / channels) % 128);
            machine.setOutputVolumeDb (device, (std::uint32_t) channel + 1, last[(size_t) channel]);
        }

        std::this_thread::sleep_until (next);
    }

    return last;
}

bool showsLastValues (const MainComponent& panel, const std::array<float, channels>& last)
{
    for (int channel = 0; channel < channels; ++channel)
        if (panel.dbLabels[channel]->getText() != juce::String (last[(size_t) channel], 1) + " dB")
            return false;

    return true;
}

void eventStorm (benchmark::State& state)
{
    BenchPanel bench;
    bench.panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    bench.panel->setVisible (true);
    bench.settle();

    const auto residentBefore = readResidentMiB();
    std::array<float, channels> last {};
    double longestStallMs = 0.0;

    for (auto _ : state)
    {
        StallWatch watch;
        std::thread storm ([&]
                           { last = runStorm (*bench.machine, bench.pelvanoAudio); });
        // Runs 200 ms longer than the storm, so the loop is still turning when the last changes
        // arrive.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (stormSeconds * 1000 + 200);
        // The storm thread writes the last values, so they may be read only after this join.
        storm.join();
        bench.settle();
        longestStallMs = watch.getLongestStallMs();
    }

    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["rss_before_MiB"] = residentBefore;
    state.counters["rss_after_MiB"] = readResidentMiB();
    state.counters["last_value_shown"] = showsLastValues (*bench.panel, last) ? 1.0 : 0.0;
    bench.panel->removeFromDesktop();
}
} // namespace

BENCHMARK (eventStorm)->Name ("EventStorm/TenThousandPerSecond")->Iterations (1)->Unit (benchmark::kMillisecond);
