#pragma once

#include "machines/linux/OutputVolume.h"

#include <alsa/asoundlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{
/** A card's ALSA mixer: the playback volumes that belong to its outputs, one channel per output
    (one control with a channel for each, or one control per output, chosen by name and channel
    count among whatever else the card has), a master of the same name where there is one, and
    its playback switches as the card's mute. A channel's level is what the output gets: its own
    control and the master together, in dB (a control without dB information is read and driven
    in raw steps through alsamixer's mapping). Changes other programs make arrive as the mixer's
    events; whoever polls its descriptors hands them in with takeEvents. Every change found is
    told to the change function, with no lock held, on the thread that found it. */
class CardMixer final : public OutputVolume
{
public:
    struct Changes
    {
        std::vector<std::uint32_t> channels;
        bool mute = false;

        /** The card went away: nothing else will come from this mixer. */
        bool vanished = false;

        /** A write was refused for want of access (the user's seat no longer has the card). */
        bool denied = false;

        bool any() const { return ! channels.empty() || mute || vanished || denied; }
    };

    using ChangeFunction = std::function<void (const Changes&)>;

    /** Null when the card's mixer cannot be opened. */
    static std::shared_ptr<CardMixer> open (const std::string& controlName, ChangeFunction onChange);

    CardMixer (snd_mixer_t* mixerToOwn, ChangeFunction onChange);
    ~CardMixer() override;

    CardMixer (const CardMixer&) = delete;
    CardMixer& operator= (const CardMixer&) = delete;

    bool hasVolume() const { return ! outputs.empty(); }

    std::uint32_t getChannelCount() const override { return (std::uint32_t) outputs.size(); }
    Range getRange() const override { return range; }

    /** Nothing when the channel cannot be read. */
    std::optional<float> getDb (std::uint32_t channel) override;
    Write setDb (std::uint32_t channel, float decibels) override;
    std::optional<bool> getMute() override;
    Write setMute (bool muted) override;

    /** The channel at the lowest step of its control or of the master: the quietest the card
        plays it. Nothing when it cannot be read. */
    std::optional<bool> isAtLowestStep (std::uint32_t channel);

    /** Puts the channel at the lowest step of its own control. */
    Write setLowestStep (std::uint32_t channel);

    /** The lowest step of the outputs' controls is a mute (the dB scale says so), not merely
        quiet. */
    bool lowestStepMutes() const { return lowestMutes; }

    std::vector<pollfd> getPollDescriptors();

    /** After a poll of the descriptors: takes in what they report. */
    void takeEvents (std::vector<pollfd>& descriptors);

private:
    struct Output
    {
        snd_mixer_elem_t* element;
        snd_mixer_selem_channel_id_t channel;
    };

    void chooseOutputs();
    void chooseSwitches();
    void chooseRange();
    std::optional<float> readDb (const Output& output) const;
    std::optional<long> readStep (const Output& output) const;
    std::optional<float> readHeardDb (std::uint32_t channel) const;
    std::optional<bool> readLowest (std::uint32_t channel) const;
    std::optional<bool> readMute() const;
    long nearestStep (const Output& output, float decibels) const;
    int writeStep (const Output& output, long step);
    int raiseMasterToTop();

    /** After a write (its ALSA result): the known values taken from the card. */
    Write settle (int error, std::uint32_t channel, Changes& others);

    template <typename WriteFunction>
    Write writeChannel (std::uint32_t channel, WriteFunction&& write);
    Changes collectChanges();
    void tell (const Changes& changes) const;

    const ChangeFunction changeFunction;

    std::mutex lock;
    snd_mixer_t* const mixer;
    std::vector<Output> outputs;
    std::optional<Output> master;
    std::vector<snd_mixer_elem_t*> switches;
    Range range;
    bool lowestMutes = false;
    std::vector<std::optional<float>> knownDb;
    std::optional<bool> knownMute;
    bool vanished = false;
};
} // namespace platform
