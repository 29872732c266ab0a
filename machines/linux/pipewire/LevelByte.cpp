/*
 * Scales a linear peak by gain and mute into a meter byte; a peak of 0.5 at 0 dB gives 61.5, which
 * rounds to 62.
 */
#include "machines/linux/pipewire/LevelByte.h"

#include <algorithm>
#include <cmath>

namespace linuxaudio
{
std::int8_t levelByteOf (float peak, float gainDb, bool muted)
{
    constexpr float fullScaleByte = 123.0f;
    const auto gain = muted ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
    return (std::int8_t) std::lround (std::clamp (peak * gain, 0.0f, 1.0f) * fullScaleByte);
}
} // namespace linuxaudio
