#pragma once

#include "platform/CoreAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform
{
/*  Small rules that every machine answers by in the same way. */

inline bool isMain (std::uint32_t element)
{
    return element == kAudioObjectPropertyElementMain;
}

inline bool isOutputScope (std::uint32_t scope)
{
    return scope == kAudioObjectPropertyScopeOutput || scope == kAudioObjectPropertyScopeWildcard;
}

/** A channel's level as a meter's raw byte: the linear peak after the channel's gain, 0 for
    silence and 123 for full scale. */
inline std::int8_t levelByteOf (float peak, float gain)
{
    constexpr float fullScaleRaw = 123.0f;
    return (std::int8_t) std::lround (std::clamp (peak * gain, 0.0f, 1.0f) * fullScaleRaw);
}
} // namespace platform
