#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{
/** What the simulated interface plays on its outputs. */
enum class OutputSignal : std::uint8_t
{
    silence,
    tone,
    music
};

std::string nameOf (OutputSignal signal);
std::optional<OutputSignal> outputSignalNamed (const std::string& name);

/** The peak of a channel's signal (1 is full scale) over the window that ends at the time. A tone
    is a full-scale sine on every channel; music is a beat of decaying hits under a slow swell,
    different on every channel. */
float peakOfSignal (OutputSignal signal, std::uint32_t channel, double seconds, double windowSeconds);
} // namespace platform
