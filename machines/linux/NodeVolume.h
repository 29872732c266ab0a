#pragma once

#include "machines/linux/OutputVolume.h"
#include "machines/linux/PipeWireAudioGraph.h"

namespace platform
{
/** A sink node's software volume in PipeWire as a card's volume: each output's node channel (by
    the profile's channel positions) with its linear amplitude shown in dB over the graph's
    software range, and the node's mute. An output that no node channel plays on has no volume:
    its reads and writes fail. */
class NodeVolume final : public OutputVolume
{
public:
    /** The node channel of each of the card's outputs, or nothing. */
    using ChannelMap = std::vector<std::optional<std::size_t>>;

    NodeVolume (std::shared_ptr<PipeWireAudioGraph::Link> link, linuxaudio::NodeId node, ChannelMap channelOfOutput);

    std::uint32_t getChannelCount() const override { return (std::uint32_t) channelOf.size(); }
    Range getRange() const override { return PipeWireAudioGraph::softwareRange; }

    std::optional<float> getDb (std::uint32_t channel) override;
    Write setDb (std::uint32_t channel, float decibels) override;
    std::optional<bool> getMute() override;
    Write setMute (bool muted) override;

    static float decibelsOf (float amplitude);
    static float amplitudeOf (float decibels);

private:
    const std::shared_ptr<PipeWireAudioGraph::Link> link;
    std::optional<std::size_t> nodeChannelOf (std::uint32_t output) const;

    const linuxaudio::NodeId node;
    const ChannelMap channelOf;
};
} // namespace platform
