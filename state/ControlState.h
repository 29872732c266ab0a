#pragma once

#include "platform/PelvanoOutputs.h"

#include <array>
#include <optional>
#include <string>

/** What the panel's controls hold, without the controls: eight channel faders in dB, ten mutes
    (the eight channels', then the left and the right master's) and five links (the four pairs',
    then the master's). Its moves follow the panel's rules, so that a change made without the
    window lands where the same change made in it would.
*/
struct ControlState
{
    static constexpr double bottomDecibels = platform::pelvanoVolumeFloorDecibels;
    static constexpr double topDecibels = 0.0;
    static constexpr double stepDecibels = 0.5;
    static constexpr int channels = (int) platform::pelvanoOutputChannels;
    static constexpr int pairs = channels / 2;
    static constexpr int masterLeftMute = 8;
    static constexpr int masterRightMute = 9;
    static constexpr int masterLink = 4;

    std::array<double, channels> faders {};
    std::array<bool, channels + 2> mutes {};
    std::array<bool, pairs + 1> links { true, true, true, true, true };

    /** The factory state: every fader at 0 dB, nothing muted, everything linked. */
    static ControlState factory() { return {}; }

    /** What a channel is written at: the mute floor while it or its side's master is muted. */
    double outputDecibels (int channelIndex) const;
    bool isMuted (int channelIndex) const;

    bool operator== (const ControlState& other) const;
    bool operator!= (const ControlState& other) const { return ! operator== (other); }
};

/** What a command acts on: one channel, one pair or the master. */
struct ControlTarget
{
    enum class Kind
    {
        channel,
        pair,
        master
    };

    Kind kind = Kind::master;
    int index = 0; ///< the channel index 0..7, or the pair index 0..3

    /** "1".."8", "1/2".."7/8" or "master". */
    static std::optional<ControlTarget> parse (const std::string& text);
    std::string describe() const;

    /** A pair as the user names it: "1/2" for the pair index 0. */
    static std::string pairName (int pairIndex);
};

/** A fader position on the faders' grid, or nothing when it is outside their range. */
std::optional<double> snapToFaderGrid (double decibels);

/** Sets a target's volume. A channel takes the value and its linked partner keeps their
    offset; a pair or the master puts its loudest channel (of each side, for the master) at the
    value and moves the others by as much, each stopping at the range's ends. Unlinked, a pair's
    two channels both take the value. The value must be on the grid. */
void setVolume (ControlState& state, ControlTarget target, double decibels);

/** Moves a target by a distance as the fader would, each channel stopping at the ends; true
    when some channel stopped there short of the whole distance. */
bool nudgeVolume (ControlState& state, ControlTarget target, double distance);

enum class MuteChange
{
    on,
    off,
    toggle
};

/** Mutes as the mute buttons do: a linked pair's channels together, the master's two sides
    together (with every channel) while the master is linked. A toggle turns the target's first
    mute over and gives its pair the same state. */
void setMute (ControlState& state, ControlTarget target, MuteChange change);

/** Links or unlinks a pair or the master; the faders stay where they are. */
void setLink (ControlState& state, ControlTarget target, bool linked);
