#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace linuxaudio
{
/** A node's software volume as its Props carry it: a linear amplitude per channel and a mute. */
struct VolumeProps
{
    std::vector<float> channelVolumes;
    std::optional<bool> mute;
};

/** What a report changed of the software volume shown: these channels (from 0) and the mute. */
struct VolumeChange
{
    std::vector<std::uint32_t> channels;
    bool mute = false;

    bool isEmpty() const { return channels.empty() && ! mute; }
};

/** The software volume of one node as this program shows it, kept in step with the node although
    PipeWire takes only whole arrays and reports them some time after they were applied.

    Every write goes out from the values shown here, never from the node's last report, and a
    channel written keeps its written value until a report carries it: a report that PipeWire
    made between two quick writes still holds the value from before the second, and taking it
    would let the next write undo the second. A report that never carries the written value
    (another program wrote the channel just after) wins once the write has waited long enough. */
class SoftwareVolume final
{
public:
    using Clock = std::chrono::steady_clock;

    /** How long a written value waits for a report that carries it. */
    static constexpr std::chrono::seconds patience { 2 };

    bool isKnown() const { return ! shown.channelVolumes.empty(); }
    const VolumeProps& current() const { return shown; }

    /** The whole array to write for one channel's new value; nothing for a channel the node lacks.
        The value is shown from now on. */
    std::optional<std::vector<float>> writeChannel (std::size_t channel, float amplitude, Clock::time_point now);

    /** Whether a mute write is to go out (not when the node has no mute); shown from now on. */
    bool writeMute (bool muted, Clock::time_point now);

    /** A report of the node's Props, and what it changed of what is shown. */
    VolumeChange received (const VolumeProps& reported);

    /** Written values that waited longer than the patience give way to the last report. */
    VolumeChange expire (Clock::time_point now);

    /** When the oldest written value that waits for its report runs out of patience. */
    std::optional<Clock::time_point> nextExpiry() const;

private:
    struct Written
    {
        float value;
        Clock::time_point when;
    };

    struct WrittenMute
    {
        bool value;
        Clock::time_point when;
    };

    VolumeProps shown, lastReport;
    std::vector<std::optional<Written>> waiting;
    std::optional<WrittenMute> waitingMute;
};
} // namespace linuxaudio
