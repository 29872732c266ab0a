/*
 * Opens a card's mixer, decides once which controls carry its outputs, then reads and writes them
 * in dB. The constructor's choices of outputs, master, switches and range stay fixed, while the
 * known levels and mute are what later readings are compared with. A write first takes in pending
 * events, then writes, then reads the card again, which keeps other programs' changes apart from
 * its own. Public calls that touch the mixer take the one lock, and the private helpers expect it
 * to be held. Once the card is gone, level and mute reads come back empty and writes fail.
 */
#include "machines/linux/CardMixer.h"

#include "platform/PelvanoOutputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace platform
{
namespace
{
// Errors taken to mean that the card itself went away: they set the vanished flag for good, where
// another error fails just the one call.
bool isGone (int error)
{
    return error == -ENODEV || error == -EBADFD || error == -ENXIO;
}

// A refusal fails the write and is told as denied, but the mixer stays in use.
bool isDenied (int error)
{
    return error == -EACCES || error == -EPERM;
}

// Channels come in ascending ALSA order, which becomes the order of the outputs. A mono control
// counts as one channel.
std::vector<snd_mixer_selem_channel_id_t> playbackChannelsOf (snd_mixer_elem_t* element)
{
    if (snd_mixer_selem_is_playback_mono (element))
        return { SND_MIXER_SCHN_MONO };

    std::vector<snd_mixer_selem_channel_id_t> channels;

    for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel)
        if (snd_mixer_selem_has_playback_channel (element, (snd_mixer_selem_channel_id_t) channel))
            channels.push_back ((snd_mixer_selem_channel_id_t) channel);

    return channels;
}

bool isPlaybackVolume (snd_mixer_elem_t* element)
{
    return snd_mixer_selem_is_active (element) && snd_mixer_selem_has_playback_volume (element);
}

// The bounds must differ: a control whose dB range is flat or unreadable is driven in raw steps
// instead.
bool hasDb (snd_mixer_elem_t* element)
{
    long minimum = 0, maximum = 0;
    return snd_mixer_selem_get_playback_dB_range (element, &minimum, &maximum) == 0 && minimum < maximum;
}

struct Steps
{
    long lowest = 0, highest = 0;
};

Steps stepsOf (snd_mixer_elem_t* element)
{
    Steps steps;
    snd_mixer_selem_get_playback_volume_range (element, &steps.lowest, &steps.highest);
    return steps;
}

// ALSA counts dB in hundredths, so -1050 is -10.5 dB.
float toDb (long hundredths)
{
    return (float) hundredths / 100.0f;
}

/*  A control without dB information is driven as alsamixer drives it: its position is linear in
    raw steps, and that position is alsamixer's normalised volume, whose dB are those alsamixer's
    mapping gives a scale from a mute up to 0 dB: position = 10^(dB / 60). */
float rawMappingDb (double position)
{
    // Halfway up the scale is 60 * log10(0.5), about -18 dB, and a tenth of the way is -60 dB.
    // Position 0 has no finite level, so readDb handles it apart.
    return (float) (60.0 * std::log10 (position));
}

double rawMappingPosition (float decibels)
{
    // The inverse of rawMappingDb: -60 dB gives 0.1 and 0 dB gives 1.
    return std::pow (10.0, (double) decibels / 60.0);
}

/** The outputs' controls among a card's playback volumes: the widest of one name (a mono
    control of that name beside it is its master), or that name's mono controls, one per output;
    of all names, the one that gives the most outputs. Unrelated controls beside them (a Master
    of another name, a Headphone) are left alone. */
struct Choice
{
    std::vector<snd_mixer_elem_t*> elements;
    snd_mixer_elem_t* master = nullptr;
    // How many outputs the elements give, capped at pelvanoOutputChannels; chooseVolumes compares
    // groups by it.
    size_t channels = 0;
};

Choice chooseAmong (const std::vector<snd_mixer_elem_t*>& group)
{
    // The group must not be empty, as the result is dereferenced. Of equally wide controls, the
    // first in the group wins.
    const auto widest = *std::max_element (group.begin(), group.end(), [] (auto* a, auto* b)
                                           { return playbackChannelsOf (a).size() < playbackChannelsOf (b).size(); });
    Choice choice;

    if (playbackChannelsOf (widest).size() > 1)
    {
        // An eight-channel control with a mono control of the same name becomes eight channels and
        // a master; further controls in the group are left out.
        choice.elements = { widest };

        for (auto* element : group)
            if (choice.master == nullptr && snd_mixer_selem_is_playback_mono (element))
                choice.master = element;
    }
    else
    {
        // No control here has more than one channel, so each stands for one output: four mono
        // controls of one name make four.
        choice.elements = group;
    }

    for (auto* element : choice.elements)
        choice.channels += playbackChannelsOf (element).size();

    // Without the cap, a control with surplus channels would beat an earlier one that already
    // covers the outputs.
    choice.channels = std::min<size_t> (choice.channels, pelvanoOutputChannels);
    return choice;
}

Choice chooseVolumes (snd_mixer_t* mixer)
{
    // The map sorts by name, so this list keeps the order in which the mixer gives its controls.
    std::vector<std::string> names;
    std::map<std::string, std::vector<snd_mixer_elem_t*>> groups;

    for (auto* element = snd_mixer_first_elem (mixer); element != nullptr; element = snd_mixer_elem_next (element))
    {
        if (! isPlaybackVolume (element))
            continue;

        const std::string name = snd_mixer_selem_get_name (element);

        if (groups.count (name) == 0)
            names.push_back (name);

        groups[name].push_back (element);
    }

    Choice best;

    // Strictly greater, so on a tie the name met first stays. Without any playback volume, best
    // stays empty and the mixer has at most its switches to offer.
    for (const auto& name : names)
        if (auto choice = chooseAmong (groups[name]); choice.channels > best.channels)
            best = std::move (choice);

    return best;
}
} // namespace

// Each failure closes what was opened so far. On success the new object owns the mixer, and its
// destructor closes it.
std::shared_ptr<CardMixer> CardMixer::open (const std::string& controlName, ChangeFunction onChange)
{
    snd_mixer_t* mixer = nullptr;
    snd_hctl_t* controls = nullptr;

    if (snd_mixer_open (&mixer, 0) < 0)
        return nullptr;

    // Without blocking, taking events in reads only what is there.
    if (snd_hctl_open (&controls, controlName.c_str(), SND_CTL_NONBLOCK) < 0)
    {
        snd_mixer_close (mixer);
        return nullptr;
    }

    // Once attached, the control handle belongs to the mixer and is closed along with it.
    if (snd_mixer_attach_hctl (mixer, controls) < 0 || snd_mixer_selem_register (mixer, nullptr, nullptr) < 0 || snd_mixer_load (mixer) < 0)
    {
        snd_mixer_close (mixer);
        return nullptr;
    }

    return std::make_shared<CardMixer> (mixer, std::move (onChange));
}

// The order matters: switches and range are derived from the chosen outputs and master, and
// readHeardDb clamps to the range. The levels and mute read last are the baseline, so only later
// changes are told. No lock is needed, as no other thread has the object yet.
CardMixer::CardMixer (snd_mixer_t* mixerToOwn, ChangeFunction onChange) :
    changeFunction (std::move (onChange)),
    mixer (mixerToOwn)
{
    chooseOutputs();
    chooseSwitches();
    chooseRange();

    for (std::uint32_t channel = 0; channel < outputs.size(); ++channel)
        knownDb.push_back (readHeardDb (channel));

    knownMute = readMute();
}

CardMixer::~CardMixer()
{
    snd_mixer_close (mixer);
}

// Channel 0 is the first channel of the first chosen control; numbering runs through a control's
// channels before it goes on to the next. Surplus channels are dropped.
void CardMixer::chooseOutputs()
{
    const auto choice = chooseVolumes (mixer);

    for (auto* element : choice.elements)
        for (const auto channel : playbackChannelsOf (element))
            if (outputs.size() < pelvanoOutputChannels)
                outputs.push_back ({ element, channel });

    if (choice.master != nullptr)
        master = Output { choice.master, SND_MIXER_SCHN_MONO };
}

void CardMixer::chooseSwitches()
{
    // One control can carry several outputs, so it is listed once; otherwise its switch would be
    // written again for each of them.
    std::vector<snd_mixer_elem_t*> own;

    for (const auto& output : outputs)
        if (std::find (own.begin(), own.end(), output.element) == own.end())
            own.push_back (output.element);

    if (master.has_value())
        own.push_back (master->element);

    for (auto* element : own)
        if (snd_mixer_selem_has_playback_switch (element))
            switches.push_back (element);

    // Without a switch on the volumes, the card's first playback switch is its mute.
    for (auto* element = snd_mixer_first_elem (mixer); element != nullptr && switches.empty(); element = snd_mixer_elem_next (element))
        if (snd_mixer_selem_is_active (element) && snd_mixer_selem_has_playback_switch (element))
            switches.push_back (element);
}

// The first output's control sets the range for all channels. Without outputs the range keeps its
// default.
void CardMixer::chooseRange()
{
    if (outputs.empty())
        return;

    auto* element = outputs.front().element;
    const auto steps = stepsOf (element);

    // A raw scale of 0 to 100 starts at 60 * log10(1 / 100), which is -120 dB. The max keeps a
    // scale without steps from dividing by zero.
    if (! hasDb (element))
    {
        // The lowest step is the raw scale's bottom; the quietest sound is one step above it.
        range = { rawMappingDb (1.0 / (double) std::max (1L, steps.highest - steps.lowest)), 0.0f };
    }
    else
    {
        long minimum = 0, maximum = 0;
        snd_mixer_selem_get_playback_dB_range (element, &minimum, &maximum);

        // A scale whose lowest step mutes starts, audibly, one step up.
        long lowestDb = 0;
        snd_mixer_selem_ask_playback_vol_dB (element, steps.lowest, &lowestDb);
        // The mute may show in the range itself or just in the level of the lowest step, so both
        // are checked.
        lowestMutes = minimum <= SND_CTL_TLV_DB_GAIN_MUTE || lowestDb <= SND_CTL_TLV_DB_GAIN_MUTE;

        // Otherwise the range would begin at the marker for a mute instead of a real level.
        if (lowestMutes)
            snd_mixer_selem_ask_playback_vol_dB (element, steps.lowest + 1, &minimum);

        range = { toDb (minimum), toDb (maximum) };
    }

    // What an output gets runs through the master at its top.
    if (master.has_value() && hasDb (master->element))
    {
        long minimum = 0, maximum = 0;
        snd_mixer_selem_get_playback_dB_range (master->element, &minimum, &maximum);
        // With a master that tops out at 6 dB, a control of -50 to 0 dB gives a range of -44 to 6
        // dB. This holds because setDb raises the master to its top before writing.
        range.minimumDb += toDb (maximum);
        range.maximumDb += toDb (maximum);
    }
}

std::optional<long> CardMixer::readStep (const Output& output) const
{
    long step = 0;

    if (snd_mixer_selem_get_playback_volume (output.element, output.channel, &step) < 0)
        return std::nullopt;

    return step;
}

// The level of this one control, without the master. On a raw scale of 0 to 64, step 32 is
// halfway, about -18 dB; the lowest step is minus infinity, and a scale without steps has no
// level.
std::optional<float> CardMixer::readDb (const Output& output) const
{
    if (! hasDb (output.element))
    {
        const auto step = readStep (output);
        const auto steps = stepsOf (output.element);

        if (! step.has_value() || steps.highest <= steps.lowest)
            return std::nullopt;

        const auto position = (double) (*step - steps.lowest) / (double) (steps.highest - steps.lowest);
        return position > 0.0 ? rawMappingDb (position) : -std::numeric_limits<float>::infinity();
    }

    long value = 0;

    if (snd_mixer_selem_get_playback_dB (output.element, output.channel, &value) < 0)
        return std::nullopt;

    return toDb (value);
}

// Adds the master's level to the channel's own; a master without dB counts as 0 dB. If a needed
// part cannot be read, there is no result. Callers must have checked the channel against
// outputs.size().
std::optional<float> CardMixer::readHeardDb (std::uint32_t channel) const
{
    auto decibels = readDb (outputs[channel]);

    if (master.has_value() && decibels.has_value())
    {
        const auto masterDb = hasDb (master->element) ? readDb (*master) : std::optional<float> (0.0f);
        decibels = masterDb.has_value() ? std::optional<float> (*decibels + *masterDb) : std::nullopt;
    }

    if (! decibels.has_value())
        return std::nullopt;

    // The clamp turns minus infinity or a mute into the bottom of the range, so this value alone
    // cannot tell a muted channel from a very quiet one. That is what readLowest is for.
    return std::clamp (*decibels, range.minimumDb, range.maximumDb);
}

std::optional<bool> CardMixer::readLowest (std::uint32_t channel) const
{
    // The channel's own control comes first, and when it is at the bottom the master is not read.
    // The second pointer is null without a master.
    for (const auto* output : { &outputs[channel], master.has_value() ? &*master : nullptr })
    {
        if (output == nullptr)
            continue;

        const auto step = readStep (*output);

        if (! step.has_value())
            return std::nullopt;

        if (*step <= stepsOf (output->element).lowest)
            return true;
    }

    return false;
}

// An empty result differs from false: the card has no switch, or one could not be read. CardVolume
// then turns to the node's mute.
std::optional<bool> CardMixer::readMute() const
{
    if (switches.empty())
        return std::nullopt;

    // As the desktop shows a card: muted when any one of its channels is switched off.
    for (auto* element : switches)
    {
        for (const auto channel : playbackChannelsOf (element))
        {
            int on = 0;

            if (snd_mixer_selem_get_playback_switch (element, channel, &on) < 0)
                return std::nullopt;

            if (on == 0)
                return true;
        }
    }

    return false;
}

// The lock is taken here and not in readHeardDb, because the mutex is not recursive and the write
// paths call that helper with the lock already held.
std::optional<float> CardMixer::getDb (std::uint32_t channel)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (vanished || channel >= outputs.size())
        return std::nullopt;

    return readHeardDb (channel);
}

std::optional<bool> CardMixer::isAtLowestStep (std::uint32_t channel)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (vanished || channel >= outputs.size())
        return std::nullopt;

    return readLowest (channel);
}

std::optional<bool> CardMixer::getMute()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (vanished)
        return std::nullopt;

    return readMute();
}

long CardMixer::nearestStep (const Output& output, float decibels) const
{
    if (! hasDb (output.element))
    {
        const auto steps = stepsOf (output.element);
        return steps.lowest + std::lround (rawMappingPosition (decibels) * (double) (steps.highest - steps.lowest));
    }

    const auto hundredths = std::lround (decibels * 100.0f);
    long below = 0, above = 0, belowDb = 0, aboveDb = 0;
    // ALSA rounds down for -1 and up for 1, which brackets the level. For -1030 between steps at
    // -1100 and -1000 the distances are 70 and 30, so the upper step is taken; a tie goes to the
    // lower one.
    snd_mixer_selem_ask_playback_dB_vol (output.element, hundredths, -1, &below);
    snd_mixer_selem_ask_playback_dB_vol (output.element, hundredths, 1, &above);
    snd_mixer_selem_ask_playback_vol_dB (output.element, below, &belowDb);
    snd_mixer_selem_ask_playback_vol_dB (output.element, above, &aboveDb);
    return std::abs (aboveDb - hundredths) < std::abs (hundredths - belowDb) ? above : below;
}

// The clamp lets callers pass a step beyond either end of the scale. The result is ALSA's,
// negative on failure.
int CardMixer::writeStep (const Output& output, long step)
{
    const auto steps = stepsOf (output.element);
    return snd_mixer_selem_set_playback_volume (output.element, output.channel, std::clamp (step, steps.lowest, steps.highest));
}

// Gives a negative error on failure. It has nothing to do when there is no master with dB or when
// the master is already at its top.
int CardMixer::raiseMasterToTop()
{
    // The master goes to its top and every output's own control down by as much, so no output
    // changes what it gets and each is then set on its own.
    if (! master.has_value() || ! hasDb (master->element))
        return 0;

    const auto step = readStep (*master);
    const auto masterDb = readDb (*master);
    const auto top = stepsOf (master->element).highest;

    if (! step.has_value() || ! masterDb.has_value())
        return -EIO;

    if (*step >= top)
        return 0;

    long topDb = 0;
    snd_mixer_selem_ask_playback_vol_dB (master->element, top, &topDb);
    // With the master at -10 dB and its top at 0 dB, the raise is 10 dB: an output whose own
    // control is at -5 dB goes to -15 dB and is heard at -15 dB, as before.
    const auto raise = toDb (topDb) - *masterDb;
    auto error = 0;

    // The outputs go down before the master goes up; the other order would let them play louder in
    // between. After a failed write no further output is written and the master stays put.
    for (const auto& output : outputs)
    {
        const auto own = readDb (output);
        const auto lowest = readLowest ((std::uint32_t) (&output - outputs.data()));

        if (own.has_value() && lowest == false && error >= 0)
            error = writeStep (output, nearestStep (output, *own - raise));
    }

    return error >= 0 ? snd_mixer_selem_set_playback_volume (master->element, master->channel, top) : error;
}

// Expects collectChanges to have run just before under the same lock, so that a difference from
// knownDb stems from this write. A failed write returns before the levels are compared, which
// leaves anything it did alter for the next collectChanges to find.
OutputVolume::Write CardMixer::settle (int error, std::uint32_t channel, Changes& others)
{
    if (isGone (error))
    {
        vanished = true;
        others.vanished = true;
    }

    others.denied = isDenied (error);

    if (error < 0)
        return Write::failed;

    // The written channel tells its own change; one that moved with it (a master's) goes out as
    // another's would.
    auto result = Write::unchanged;

    for (std::uint32_t other = 0; other < outputs.size(); ++other)
    {
        const auto now = readHeardDb (other);

        if (now != knownDb[other])
        {
            if (other == channel)
                result = Write::changed;
            else
                others.channels.push_back (other);
        }

        knownDb[other] = now;
    }

    return result;
}

// The frame around each channel write: take in events, write, settle, then tell. The function
// passed in runs under the lock and returns an ALSA result, negative on failure.
template <typename WriteFunction>
OutputVolume::Write CardMixer::writeChannel (std::uint32_t channel, WriteFunction&& write)
{
    Changes others;
    auto result = Write::failed;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (vanished || channel >= outputs.size())
            return Write::failed;

        // What other programs did since the last events, so that this write starts from it.
        others = collectChanges();
        // The events just taken in may have shown that the card is gone; the write is then not
        // tried.
        result = settle (vanished ? -ENODEV : write (outputs[channel]), channel, others);
    }

    // The lock is released by now, so the change function can call back into this object without a
    // deadlock.
    tell (others);
    return result;
}

OutputVolume::Write CardMixer::setDb (std::uint32_t channel, float decibels)
{
    // Infinity and NaN cannot be rounded to a step.
    if (! std::isfinite (decibels))
        return Write::failed;

    return writeChannel (channel, [this, decibels] (const Output& output)
                         {
                             // The raise comes first, so the master's level read next is the one
                             // the output will play through. With that at 6 dB, a request for -4
                             // dB puts the output's own control at -10 dB.
                             const auto error = raiseMasterToTop();
                             const auto masterDb = master.has_value() && hasDb (master->element) ? readDb (*master) : std::optional<float> (0.0f);

                             if (error < 0 || ! masterDb.has_value())
                                 return error < 0 ? error : -EIO;

                             return writeStep (output, nearestStep (output, std::clamp (decibels, range.minimumDb, range.maximumDb) - *masterDb)); });
}

// The master is left alone, so the other outputs do not go down with this one.
OutputVolume::Write CardMixer::setLowestStep (std::uint32_t channel)
{
    return writeChannel (channel, [this] (const Output& output)
                         { return writeStep (output, stepsOf (output.element).lowest); });
}

OutputVolume::Write CardMixer::setMute (bool muted)
{
    Changes others;
    auto result = Write::failed;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (vanished || switches.empty())
            return Write::failed;

        others = collectChanges();
        auto error = vanished ? -ENODEV : 0;

        // An ALSA switch is on when sound passes, so muting writes 0. After the first error the
        // remaining switches are not written.
        for (auto* element : switches)
            if (error >= 0)
                error = snd_mixer_selem_set_playback_switch_all (element, muted ? 0 : 1);

        others.denied = isDenied (error);

        if (isGone (error))
        {
            vanished = true;
            others.vanished = true;
        }
        else if (error >= 0)
        {
            // collectChanges refreshed knownMute before the write, so muting a card that is
            // already muted gives unchanged. The caller learns of the change by the result, not
            // through the change function.
            const auto now = readMute();
            result = now != knownMute ? Write::changed : Write::unchanged;
            knownMute = now;
        }
    }

    tell (others);
    return result;
}

std::vector<pollfd> CardMixer::getPollDescriptors()
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto count = snd_mixer_poll_descriptors_count (mixer);

    if (vanished || count <= 0)
        return {};

    std::vector<pollfd> descriptors ((size_t) count);
    const auto filled = snd_mixer_poll_descriptors (mixer, descriptors.data(), (unsigned int) count);
    // ALSA may fill in fewer than it counted, or return an error, which leaves the list empty.
    descriptors.resize ((size_t) std::max (filled, 0));
    return descriptors;
}

// Expects the list from getPollDescriptors with the poll's results in it. The early return keeps a
// lost card from being told again.
void CardMixer::takeEvents (std::vector<pollfd>& descriptors)
{
    Changes changes;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (vanished)
            return;

        unsigned short events = 0;
        snd_mixer_poll_descriptors_revents (mixer, descriptors.data(), (unsigned int) descriptors.size(), &events);

        // Set before collectChanges, which then reports the loss without asking the mixer for
        // events.
        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            vanished = true;

        changes = collectChanges();
    }

    tell (changes);
}

// Each difference found replaces the known value, so it is told once. A level that becomes
// readable or unreadable counts as a change too. The caller holds the lock and passes the result
// to tell after releasing it.
CardMixer::Changes CardMixer::collectChanges()
{
    Changes changes;

    // Other errors are passed over, and the levels are compared all the same.
    if (! vanished && isGone (snd_mixer_handle_events (mixer)))
        vanished = true;

    if (vanished)
    {
        changes.vanished = true;
        return changes;
    }

    for (std::uint32_t channel = 0; channel < outputs.size(); ++channel)
    {
        const auto now = readHeardDb (channel);

        if (now != knownDb[channel])
        {
            knownDb[channel] = now;
            changes.channels.push_back (channel);
        }
    }

    const auto mute = readMute();
    changes.mute = mute != knownMute;
    knownMute = mute;
    return changes;
}

void CardMixer::tell (const Changes& changes) const
{
    if (changes.any() && changeFunction != nullptr)
        changeFunction (changes);
}
} // namespace platform
