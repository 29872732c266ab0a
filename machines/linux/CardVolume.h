#pragma once

#include "machines/linux/CardMixer.h"
#include "platform/PelvanoOutputs.h"

#include <memory>

namespace platform
{
/** What each output of a card gets, from every gain stage that acts on it: the card's mixer for
    the channels it has, and the node's own volume in the sound server, where there is one, for
    every channel (so a card with fewer hardware channels than outputs has the rest in software).

    A write at or below the silence level is silence: the channel at its control's lowest step
    and, where that step is not a mute, the node's channel at zero as well. A silent channel
    reads as the silence level whatever the card's floor, so that reading a card whose floor is
    -50 dB never takes a silenced channel for one that plays. The mute is the card's switches,
    else the node's. */
class CardVolume final : public OutputVolume
{
public:
    /** The bottom of the panel's faders, the value a muted channel is written with. */
    static constexpr float silenceDb = (float) pelvanoVolumeFloorDecibels;

    /** Either may be null; the card's mixer may have switches only. */
    CardVolume (std::shared_ptr<CardMixer> hardware, std::shared_ptr<OutputVolume> node);

    std::uint32_t getChannelCount() const override;
    Range getRange() const override;

    std::optional<float> getDb (std::uint32_t channel) override;
    Write setDb (std::uint32_t channel, float decibels) override;
    std::optional<bool> getMute() override;
    Write setMute (bool muted) override;

private:
    std::uint32_t hardwareChannels() const;
    bool nodeHas (std::uint32_t channel) const;
    Write setNodeDb (std::uint32_t channel, float decibels);
    OutputVolume* muteVolume() const;

    const std::shared_ptr<CardMixer> hardware;
    const std::shared_ptr<OutputVolume> node;
};
} // namespace platform
