/*
 * Computes how loud a synthetic output channel is over a short time window, and turns signal kinds
 * into names and back. The music level is worked out afresh from the channel and the time, with a
 * hash in place of a random generator. No state is kept between calls, so equal arguments give
 * equal results.
 */
#include "machines/simulated/SimulatedSignal.h"

#include <algorithm>
#include <cmath>

namespace platform
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double beatSeconds = 0.5;
constexpr double hitDecaySeconds = 0.12;
constexpr double stepSeconds = 0.005;

/** A repeatable value in [0, 1) for a channel and a moment, so the music is the same each run. */
double scatter (std::uint32_t channel, std::int64_t moment)
{
    auto x = (std::uint64_t) moment * 0x9E3779B97F4A7C15ull + channel * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    // Keeps the top 53 bits, which a double holds exactly, so the result cannot round up to 1.
    return (double) (x >> 11) / (double) (1ull << 53);
}

double musicEnvelope (std::uint32_t channel, double seconds)
{
    const auto offset = 0.07 * channel;
    const auto sinceHit = std::fmod (seconds + offset, beatSeconds);
    const auto beat = (std::int64_t) std::floor ((seconds + offset) / beatSeconds);
    // On channel 0 at 0.62 s the beat is 1 and the hit is 0.12 s old, so it has decayed to about
    // 37 percent of its scattered strength.
    const auto hit = (0.4 + 0.6 * scatter (channel, beat)) * std::exp (-sinceHit / hitDecaySeconds);
    const auto swell = 0.5 + 0.5 * std::pow (std::sin (2.0 * pi * seconds / (5.0 + 0.7 * channel)), 2.0);
    return std::clamp (0.05 + 0.9 * hit * swell, 0.0, 1.0);
}
} // namespace

std::string nameOf (OutputSignal signal)
{
    switch (signal)
    {
        case OutputSignal::silence:
            return "silence";
        case OutputSignal::tone:
            return "tone";
        case OutputSignal::music:
            return "music";
    }

    return {};
}

std::optional<OutputSignal> outputSignalNamed (const std::string& name)
{
    for (const auto signal : { OutputSignal::silence, OutputSignal::tone, OutputSignal::music })
        if (nameOf (signal) == name)
            return signal;

    return std::nullopt;
}

float peakOfSignal (OutputSignal signal, std::uint32_t channel, double seconds, double windowSeconds)
{
    switch (signal)
    {
        case OutputSignal::silence:
            return 0.0f;
        case OutputSignal::tone:
            return 1.0f;
        case OutputSignal::music:
            break;
    }

    // The carrier is far faster than the envelope, so the peak is the envelope's largest value.
    auto peak = 0.0;

    // A hit that starts between two steps is met under 5 ms late, when it has decayed by about 4
    // percent at most.
    for (auto t = seconds - windowSeconds; t <= seconds; t += stepSeconds)
        peak = std::max (peak, musicEnvelope (channel, t));

    return (float) peak;
}
} // namespace platform
