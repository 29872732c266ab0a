#pragma once

#include "machines/linux/OutputVolume.h"
#include "machines/linux/PipeWireAudioGraph.h"

namespace platform
{
/** A sink node's software volume in PipeWire as a card's volume: each channel's linear amplitude
    shown in dB over the graph's software range, and the node's mute. */
class NodeVolume final : public OutputVolume
{
public:
    NodeVolume (std::shared_ptr<PipeWireAudioGraph::Link> link, linuxaudio::NodeId node, std::uint32_t channels);

    std::uint32_t getChannelCount() const override { return channels; }
    Range getRange() const override { return PipeWireAudioGraph::softwareRange; }

    std::optional<float> getDb (std::uint32_t channel) override;
    Write setDb (std::uint32_t channel, float decibels) override;
    std::optional<bool> getMute() override;
    Write setMute (bool muted) override;

    static float decibelsOf (float amplitude);
    static float amplitudeOf (float decibels);

private:
    const std::shared_ptr<PipeWireAudioGraph::Link> link;
    const linuxaudio::NodeId node;
    const std::uint32_t channels;
};
} // namespace platform
