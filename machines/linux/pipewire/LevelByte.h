#pragma once

#include <cstdint>

namespace linuxaudio
{
/** A level meter's raw byte for a channel whose signal peaks at this linear value before a gain
    of this many dB and the mute: linear in amplitude, 0 dBFS reads 123, silence and mute 0. */
std::int8_t levelByteOf (float peak, float gainDb, bool muted);
} // namespace linuxaudio
