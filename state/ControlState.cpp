/*
 * Applies volume, nudge, mute and link changes to a control state in memory, and turns typed
 * targets and decibel values into the form those changes expect. Moves that keep offsets between
 * channels go through moveChannel, which enforces the range's ends; the direct fader assignments
 * in setVolume rely on a value already passed through snapToFaderGrid. Mutes leave the faders
 * alone, and outputDecibels combines the two on reading, so unmuting brings the old level back.
 * Target indices are used unchecked, so they must fit their kind.
 */
#include "state/ControlState.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The channels a target moves, as indices. */
std::array<bool, ControlState::channels> channelsOf (ControlTarget target)
{
    std::array<bool, ControlState::channels> chosen {};

    for (int i = 0; i < ControlState::channels; ++i)
    {
        switch (target.kind)
        {
            case ControlTarget::Kind::channel:
                chosen[(size_t) i] = i == target.index;
                break;
            case ControlTarget::Kind::pair:
                chosen[(size_t) i] = i / 2 == target.index;
                break;
            case ControlTarget::Kind::master:
                chosen[(size_t) i] = true;
                break;
        }
    }

    return chosen;
}

int partnerOf (int channelIndex)
{
    // Flipping the lowest bit swaps the two sides of a pair: 0 and 1, 6 and 7.
    return channelIndex ^ 1;
}

bool isPairLinked (const ControlState& state, int channelIndex)
{
    return state.links[(size_t) (channelIndex / 2)];
}

/** Moves a channel by a distance, stopping at the ends; true when it stopped short. */
bool moveChannel (ControlState& state, int channelIndex, double distance)
{
    auto& fader = state.faders[(size_t) channelIndex];
    // An unclamped result equals the wanted value exactly, so the comparison below is true only
    // when an end cut the move short.
    const auto wanted = fader + distance;

    // A channel stored below the faders' range (another program's volume) is never raised to
    // their floor by a move: it stops where it is.
    fader = std::clamp (wanted, std::min (ControlState::bottomDecibels, fader), ControlState::topDecibels);
    return fader != wanted;
}

/** Puts the loudest of the chosen channels on the given side (0 left, 1 right, -1 both) at the
    value and moves the other chosen ones of that side by as much. */
void moveLoudestTo (ControlState& state, const std::array<bool, ControlState::channels>& chosen, int side, double decibels)
{
    // The loudest level is found in full before anything moves, since moving a channel would
    // change the measure. The first chosen fader replaces the starting value even when it lies
    // below the floor; otherwise such channels would be moved by too short a distance.
    auto loudest = ControlState::bottomDecibels;
    auto any = false;

    for (int i = 0; i < ControlState::channels; ++i)
    {
        if (chosen[(size_t) i] && (side < 0 || i % 2 == side))
        {
            loudest = any ? std::max (loudest, state.faders[(size_t) i]) : state.faders[(size_t) i];
            any = true;
        }
    }

    for (int i = 0; i < ControlState::channels; ++i)
        if (chosen[(size_t) i] && (side < 0 || i % 2 == side))
            moveChannel (state, i, decibels - loudest);
}
} // namespace

//==============================================================================
bool ControlState::isMuted (int channelIndex) const
{
    // Even indices are left channels and answer to mute 8, odd ones are right and answer to mute
    // 9.
    return mutes[(size_t) channelIndex] || mutes[(size_t) (masterLeftMute + channelIndex % 2)];
}

double ControlState::outputDecibels (int channelIndex) const
{
    // The lower of the two is taken so that muting a channel stored below the floor does not make
    // it louder.
    return isMuted (channelIndex) ? std::min (bottomDecibels, faders[(size_t) channelIndex]) : faders[(size_t) channelIndex];
}

bool ControlState::operator== (const ControlState& other) const
{
    return faders == other.faders && mutes == other.mutes && links == other.links;
}

//==============================================================================
std::optional<ControlTarget> ControlTarget::parse (const std::string& text)
{
    if (text == "master")
        return ControlTarget { Kind::master, 0 };

    // A target is written exactly as the help names it, so "01" or "3/4 " are refused.
    for (int i = 0; i < ControlState::channels; ++i)
        if (text == std::to_string (i + 1))
            return ControlTarget { Kind::channel, i };

    for (int i = 0; i < ControlState::pairs; ++i)
        if (text == pairName (i))
            return ControlTarget { Kind::pair, i };

    return std::nullopt;
}

std::string ControlTarget::describe() const
{
    switch (kind)
    {
        case Kind::channel:
            return "channel " + std::to_string (index + 1);
        case Kind::pair:
            return "pair " + pairName (index);
        case Kind::master:
            break;
    }

    return "master";
}

std::string ControlTarget::pairName (int pairIndex)
{
    return std::to_string (2 * pairIndex + 1) + "/" + std::to_string (2 * pairIndex + 2);
}

std::optional<double> snapToFaderGrid (double decibels)
{
    // The range is checked before rounding, so 0.2 is refused although it would round to 0. Inside
    // it, -10.3 becomes -20.6 steps, rounds to -21 and gives -10.5.
    if (! std::isfinite (decibels) || decibels < ControlState::bottomDecibels || decibels > ControlState::topDecibels)
        return std::nullopt;

    const auto snapped = std::round (decibels / ControlState::stepDecibels) * ControlState::stepDecibels;
    return snapped == 0.0 ? 0.0 : snapped; // never "-0"
}

//==============================================================================
void setVolume (ControlState& state, ControlTarget target, double decibels)
{
    if (target.kind == ControlTarget::Kind::channel)
    {
        const auto i = target.index;
        // The distance has to be taken before the fader is overwritten. With a linked pair at -10
        // and -14, setting the first to -3 gives 7, and the partner lands on -7.
        const auto distance = decibels - state.faders[(size_t) i];
        state.faders[(size_t) i] = decibels;

        if (isPairLinked (state, i))
            moveChannel (state, partnerOf (i), distance);

        return;
    }

    const auto chosen = channelsOf (target);

    if (target.kind == ControlTarget::Kind::master)
    {
        // Each side is measured by itself, so both end with their loudest at the value: with left
        // at -6 and right at -10, a target of -3 moves them by 3 and 7.
        moveLoudestTo (state, chosen, 0, decibels);
        moveLoudestTo (state, chosen, 1, decibels);
    }
    else if (state.links[(size_t) target.index])
    {
        moveLoudestTo (state, chosen, -1, decibels);
    }
    else
    {
        state.faders[(size_t) (2 * target.index)] = decibels;
        state.faders[(size_t) (2 * target.index + 1)] = decibels;
    }
}

bool nudgeVolume (ControlState& state, ControlTarget target, double distance)
{
    auto chosen = channelsOf (target);

    if (target.kind == ControlTarget::Kind::channel && isPairLinked (state, target.index))
        chosen[(size_t) partnerOf (target.index)] = true;

    auto stopped = false;

    // The move stands before the "or" because a true flag on the left would skip the remaining
    // channels. Each one stops on its own, so offsets can shrink: -1 and -4 nudged by 3 become 0
    // and -1, and the result is true.
    for (int i = 0; i < ControlState::channels; ++i)
        if (chosen[(size_t) i])
            stopped = moveChannel (state, i, distance) || stopped;

    return stopped;
}

void setMute (ControlState& state, ControlTarget target, MuteChange change)
{
    const auto first = target.kind == ControlTarget::Kind::master ? ControlState::masterLeftMute : (target.kind == ControlTarget::Kind::pair ? 2 * target.index : target.index);
    // A toggle reads only the first mute, so a pair with just its second channel muted ends with
    // both muted.
    const auto muted = change == MuteChange::toggle ? ! state.mutes[(size_t) first] : change == MuteChange::on;

    switch (target.kind)
    {
        case ControlTarget::Kind::master:
            // Both master buttons pressed: linked or not, that reaches all ten.
            state.mutes.fill (muted);
            break;
        case ControlTarget::Kind::pair:
            state.mutes[(size_t) first] = state.mutes[(size_t) partnerOf (first)] = muted;
            break;
        case ControlTarget::Kind::channel:
            state.mutes[(size_t) first] = muted;

            if (isPairLinked (state, first))
                state.mutes[(size_t) partnerOf (first)] = muted;
            break;
    }
}

void setLink (ControlState& state, ControlTarget target, bool linked)
{
    // Any target other than the master must carry a pair index, which is also the place of its
    // link.
    state.links[(size_t) (target.kind == ControlTarget::Kind::master ? ControlState::masterLink : target.index)] = linked;
}
