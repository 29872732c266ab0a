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
/** A card's ALSA mixer: its playback volume in dB, one channel per output (one control with a
    channel for each, or one control per output), and its playback switch as the mute. Changes
    other programs make arrive as the mixer's events; whoever polls its descriptors hands them in
    with takeEvents. Every change found is told to the change function, with no lock held, on the
    thread that found it. */
class CardMixer final : public OutputVolume
{
public:
    struct Changes
    {
        std::vector<std::uint32_t> channels;
        bool mute = false;

        /** The card went away: nothing else will come from this mixer. */
        bool vanished = false;

        bool any() const { return ! channels.empty() || mute || vanished; }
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
    std::optional<float> getDb (std::uint32_t channel) override;
    Write setDb (std::uint32_t channel, float decibels) override;
    std::optional<bool> getMute() override;
    Write setMute (bool muted) override;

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
    void chooseRange();
    float readDb (const Output& output) const;
    std::optional<bool> readMute() const;
    long nearestStep (const Output& output, float decibels) const;
    Changes collectChanges();
    void tell (const Changes& changes) const;

    const ChangeFunction changeFunction;

    std::mutex lock;
    snd_mixer_t* const mixer;
    std::vector<Output> outputs;
    std::vector<snd_mixer_elem_t*> switches;
    Range range;
    std::vector<float> knownDb;
    std::optional<bool> knownMute;
    bool vanished = false;
};
} // namespace platform
