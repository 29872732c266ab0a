#include "machines/linux/CardMixer.h"

#include <algorithm>
#include <cmath>

namespace platform
{
namespace
{
constexpr std::uint32_t mostOutputs = 8;

bool isGone (int error)
{
    return error == -ENODEV || error == -EBADFD || error == -ENXIO;
}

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

bool hasVolumeInDb (snd_mixer_elem_t* element)
{
    long minimum = 0, maximum = 0;
    return snd_mixer_selem_is_active (element) && snd_mixer_selem_has_playback_volume (element) && snd_mixer_selem_get_playback_dB_range (element, &minimum, &maximum) == 0 && minimum < maximum;
}

float toDb (long hundredths)
{
    return (float) hundredths / 100.0f;
}
} // namespace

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

    if (snd_mixer_attach_hctl (mixer, controls) < 0 || snd_mixer_selem_register (mixer, nullptr, nullptr) < 0 || snd_mixer_load (mixer) < 0)
    {
        snd_mixer_close (mixer);
        return nullptr;
    }

    return std::make_shared<CardMixer> (mixer, std::move (onChange));
}

CardMixer::CardMixer (snd_mixer_t* mixerToOwn, ChangeFunction onChange) :
    changeFunction (std::move (onChange)),
    mixer (mixerToOwn)
{
    chooseOutputs();
    chooseRange();

    for (const auto& output : outputs)
        knownDb.push_back (readDb (output));

    knownMute = readMute();
}

CardMixer::~CardMixer()
{
    snd_mixer_close (mixer);
}

void CardMixer::chooseOutputs()
{
    std::vector<snd_mixer_elem_t*> volumes;

    for (auto* element = snd_mixer_first_elem (mixer); element != nullptr; element = snd_mixer_elem_next (element))
        if (hasVolumeInDb (element))
            volumes.push_back (element);

    if (! volumes.empty())
    {
        // The control with the most channels, the first of them; a card of mono controls has one per output.
        const auto widest = *std::max_element (volumes.begin(), volumes.end(), [] (auto* a, auto* b)
                                               { return playbackChannelsOf (a).size() < playbackChannelsOf (b).size(); });
        const auto chosen = playbackChannelsOf (widest).size() > 1 ? std::vector<snd_mixer_elem_t*> { widest } : volumes;

        for (auto* element : chosen)
        {
            for (const auto channel : playbackChannelsOf (element))
                if (outputs.size() < mostOutputs)
                    outputs.push_back ({ element, channel });

            if (snd_mixer_selem_has_playback_switch (element))
                switches.push_back (element);
        }
    }

    // Without a switch on the volume, the card's first playback switch is its mute.
    for (auto* element = snd_mixer_first_elem (mixer); element != nullptr && switches.empty(); element = snd_mixer_elem_next (element))
        if (snd_mixer_selem_is_active (element) && snd_mixer_selem_has_playback_switch (element))
            switches.push_back (element);
}

void CardMixer::chooseRange()
{
    if (outputs.empty())
        return;

    auto* element = outputs.front().element;
    long minimum = 0, maximum = 0, lowestStep = 0, highestStep = 0;
    snd_mixer_selem_get_playback_dB_range (element, &minimum, &maximum);

    // A scale whose lowest step mutes starts, audibly, one step up.
    if (minimum <= SND_CTL_TLV_DB_GAIN_MUTE && snd_mixer_selem_get_playback_volume_range (element, &lowestStep, &highestStep) == 0)
        snd_mixer_selem_ask_playback_vol_dB (element, lowestStep + 1, &minimum);

    range = { toDb (minimum), toDb (maximum) };
}

float CardMixer::readDb (const Output& output) const
{
    long value = 0;

    if (snd_mixer_selem_get_playback_dB (output.element, output.channel, &value) < 0)
        return range.minimumDb;

    return std::clamp (toDb (value), range.minimumDb, range.maximumDb);
}

std::optional<bool> CardMixer::readMute() const
{
    if (switches.empty())
        return std::nullopt;

    for (auto* element : switches)
    {
        for (const auto channel : playbackChannelsOf (element))
        {
            int on = 0;

            if (snd_mixer_selem_get_playback_switch (element, channel, &on) == 0 && on != 0)
                return false;
        }
    }

    return true;
}

std::optional<float> CardMixer::getDb (std::uint32_t channel)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (vanished || channel >= outputs.size())
        return std::nullopt;

    return readDb (outputs[channel]);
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
    const auto hundredths = std::lround (decibels * 100.0f);
    long below = 0, above = 0, belowDb = 0, aboveDb = 0;
    snd_mixer_selem_ask_playback_dB_vol (output.element, hundredths, -1, &below);
    snd_mixer_selem_ask_playback_dB_vol (output.element, hundredths, 1, &above);
    snd_mixer_selem_ask_playback_vol_dB (output.element, below, &belowDb);
    snd_mixer_selem_ask_playback_vol_dB (output.element, above, &aboveDb);
    return std::abs (aboveDb - hundredths) < std::abs (hundredths - belowDb) ? above : below;
}

OutputVolume::Write CardMixer::setDb (std::uint32_t channel, float decibels)
{
    Changes others;
    auto result = Write::failed;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (vanished || channel >= outputs.size() || ! std::isfinite (decibels))
            return Write::failed;

        // What other programs did since the last events, so that this write starts from it.
        others = collectChanges();
        const auto& output = outputs[channel];
        const auto error = vanished ? -ENODEV : snd_mixer_selem_set_playback_volume (output.element, output.channel, nearestStep (output, std::clamp (decibels, range.minimumDb, range.maximumDb)));

        if (isGone (error))
        {
            vanished = true;
            others.vanished = true;
        }
        else if (error >= 0)
        {
            const auto now = readDb (output);
            result = now != knownDb[channel] ? Write::changed : Write::unchanged;
            knownDb[channel] = now;
        }
    }

    tell (others);
    return result;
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

        for (auto* element : switches)
            if (error >= 0)
                error = snd_mixer_selem_set_playback_switch_all (element, muted ? 0 : 1);

        if (isGone (error))
        {
            vanished = true;
            others.vanished = true;
        }
        else if (error >= 0)
        {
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
    descriptors.resize ((size_t) std::max (filled, 0));
    return descriptors;
}

void CardMixer::takeEvents (std::vector<pollfd>& descriptors)
{
    Changes changes;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (vanished)
            return;

        unsigned short events = 0;
        snd_mixer_poll_descriptors_revents (mixer, descriptors.data(), (unsigned int) descriptors.size(), &events);

        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            vanished = true;

        changes = collectChanges();
    }

    tell (changes);
}

CardMixer::Changes CardMixer::collectChanges()
{
    Changes changes;

    if (! vanished && isGone (snd_mixer_handle_events (mixer)))
        vanished = true;

    if (vanished)
    {
        changes.vanished = true;
        return changes;
    }

    for (std::uint32_t channel = 0; channel < outputs.size(); ++channel)
    {
        const auto now = readDb (outputs[channel]);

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
