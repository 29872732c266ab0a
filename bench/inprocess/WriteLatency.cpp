/*
 * Measures two delays over ten thousand moves each: a bare message through the loop, and a fader
 * change on its way to the platform's write. Both start a clock, set off the work, then turn the
 * message loop on the same thread until the result shows. The first gives the loop's own cost,
 * against which the second can be read.
 */
#include "Statistics.h"
#include "inprocess/BenchPanel.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int moves = 10000;

void reportMilliseconds (benchmark::State& state, const std::vector<double>& latenciesMs)
{
    state.counters["p50_ms"] = percentile (latenciesMs, 0.50);
    state.counters["p99_ms"] = percentile (latenciesMs, 0.99);
}

/** The reference: a posted no-op message, from posting to its delivery. */
void postedMessage (benchmark::State& state)
{
    std::vector<double> latenciesMs;

    for (auto _ : state)
    {
        for (int i = 0; i < moves; ++i)
        {
            // Zero stands for not delivered yet; the callback runs inside the loop turned below,
            // on this same thread.
            auto deliveredMs = 0.0;
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::callAsync ([&deliveredMs]
                                             { deliveredMs = juce::Time::getMillisecondCounterHiRes(); });
            turnMessageLoopUntil ([&deliveredMs]
                                  { return deliveredMs != 0.0; },
                                  1000);
            latenciesMs.push_back (deliveredMs - startMs);
        }
    }

    reportMilliseconds (state, latenciesMs);
}

/** A user's fader move, from the value change to the eighth channel's write at the platform. */
void faderToEighthChannelWrite (benchmark::State& state)
{
    BenchPanel bench;
    auto& fader = bench.panel->ch12->leftSlider;
    std::vector<double> latenciesMs;

    for (auto _ : state)
    {
        for (int i = 0; i < moves; ++i)
        {
            // Alternates between two steps, so that every move is a change.
            const auto decibels = i % 2 == 0 ? -10.0 : -10.5;
            // Counted before the move, since the synchronous notification may bring the write
            // about before setValue() returns.
            const auto writesBefore = bench.stamp->getEighthChannelWrites();
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            fader.setValue (decibels, juce::sendNotificationSync);
            turnMessageLoopUntil ([&]
                                  { return bench.stamp->getEighthChannelWrites() != writesBefore; },
                                  1000);
            // Uses the time stamped on the write's arrival, so the loop's delay in noticing it is
            // left out.
            latenciesMs.push_back (bench.stamp->getLastEighthChannelWriteMs() - startMs);
        }
    }

    reportMilliseconds (state, latenciesMs);
}
} // namespace

// One iteration holds all the moves, so the percentiles are taken over single moves, not over
// iterations.
BENCHMARK (postedMessage)->Name ("WriteLatency/PostedMessage")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (faderToEighthChannelWrite)->Name ("WriteLatency/FaderMove")->Iterations (1)->Unit (benchmark::kMillisecond);
