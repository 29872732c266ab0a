#pragma once

#include <cstdint>
#include <optional>

namespace platform
{
/** A card's per-channel playback volume in dB and its mute, wherever they are applied: the
    card's own mixer, or the sound server's software volume for a card without one. Calls may come
    from any thread. Channels count from 0. A write tells whether the value it leaves differs from
    the one before it, so that the machine reports exactly the changes; changes made by other
    programs are reported by whoever owns the volume, never those made through it. */
class OutputVolume
{
public:
    struct Range
    {
        float minimumDb = 0.0f, maximumDb = 0.0f;
    };

    enum class Write
    {
        unchanged,
        changed,
        failed
    };

    virtual ~OutputVolume() = default;

    virtual std::uint32_t getChannelCount() const = 0;
    virtual Range getRange() const = 0;

    virtual std::optional<float> getDb (std::uint32_t channel) = 0;
    virtual Write setDb (std::uint32_t channel, float decibels) = 0;

    /** Nothing when there is no mute. */
    virtual std::optional<bool> getMute() = 0;
    virtual Write setMute (bool muted) = 0;
};
} // namespace platform
