#pragma once

#include <array>
#include <cstdint>

namespace platform
{
/*  The Pelvano's outputs as every machine models or reads them, and as the layers above check
    what a machine tells them: each number has its one name here, the lowest layer that needs it. */

/** Its output channels, each with a volume and a meter. */
inline constexpr std::uint32_t pelvanoOutputChannels = 8;

/** The sample rates it runs at, lowest first. */
inline constexpr std::array<double, 7> pelvanoSampleRates { 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

/** The bottom of a channel's volume: what a muted channel is written at and a silent one reads. */
inline constexpr double pelvanoVolumeFloorDecibels = -63.5;
} // namespace platform
