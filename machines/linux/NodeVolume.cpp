/*
 * Shows a graph node's linear channel volumes as dB per card output. Each call maps the output to
 * a node channel, then uses the graph through the shared link while holding the link's lock.
 * Writes compare the value before and after, so that the caller can tell a change from a repeat.
 */
#include "machines/linux/NodeVolume.h"

#include <algorithm>
#include <cmath>

namespace platform
{
NodeVolume::NodeVolume (std::shared_ptr<PipeWireAudioGraph::Link> graphLink, linuxaudio::NodeId nodeId, ChannelMap channelOfOutput) :
    link (std::move (graphLink)),
    node (nodeId),
    channelOf (std::move (channelOfOutput))
{
}

std::optional<std::size_t> NodeVolume::nodeChannelOf (std::uint32_t output) const
{
    return output < channelOf.size() ? channelOf[output] : std::nullopt;
}

float NodeVolume::decibelsOf (float amplitude)
{
    const auto range = PipeWireAudioGraph::softwareRange;

    // Silence is caught first, since its logarithm is minus infinity. Within the range, an
    // amplitude of 0.1 gives 20 * -1 = -20 dB.
    if (amplitude <= 0.0f)
        return range.minimumDb;

    return std::clamp (20.0f * std::log10 (amplitude), range.minimumDb, range.maximumDb);
}

float NodeVolume::amplitudeOf (float decibels)
{
    const auto range = PipeWireAudioGraph::softwareRange;

    // The bottom of the range is silence, as silence reads as the bottom.
    if (decibels <= range.minimumDb)
        return 0.0f;

    return std::pow (10.0f, std::clamp (decibels, range.minimumDb, range.maximumDb) / 20.0f);
}

std::optional<float> NodeVolume::getDb (std::uint32_t output)
{
    const auto channel = nodeChannelOf (output);
    // The link's graph pointer is cleared under this lock before the graph is destroyed, so a
    // non-null graph stays alive while it is held.
    const std::lock_guard<std::mutex> guard (link->lock);
    const auto volumes = link->graph != nullptr && channel.has_value() ? link->graph->getChannelVolumes (node) : std::nullopt;

    if (! volumes.has_value() || *channel >= volumes->size())
        return std::nullopt;

    return decibelsOf ((*volumes)[*channel]);
}

OutputVolume::Write NodeVolume::setDb (std::uint32_t output, float decibels)
{
    // Read before the lock is taken, because getDb() locks the same mutex. A value here also
    // proves that the channel exists, which the dereference below relies on.
    const auto before = getDb (output);
    const auto channel = nodeChannelOf (output);
    const std::lock_guard<std::mutex> guard (link->lock);

    if (link->graph == nullptr || ! before.has_value() || ! link->graph->setChannelVolume (node, *channel, amplitudeOf (decibels)))
        return Write::failed;

    // Read back because the graph may keep another value than the one asked for; if it cannot be
    // read, the write counts as unchanged.
    const auto volumes = link->graph->getChannelVolumes (node);
    const auto after = volumes.has_value() && *channel < volumes->size() ? decibelsOf ((*volumes)[*channel]) : *before;
    return after == *before ? Write::unchanged : Write::changed;
}

std::optional<bool> NodeVolume::getMute()
{
    const std::lock_guard<std::mutex> guard (link->lock);
    return link->graph != nullptr ? link->graph->getMute (node) : std::nullopt;
}

OutputVolume::Write NodeVolume::setMute (bool muted)
{
    const auto before = getMute();
    const std::lock_guard<std::mutex> guard (link->lock);

    if (link->graph == nullptr || ! before.has_value() || ! link->graph->setMute (node, muted))
        return Write::failed;

    return *before == muted ? Write::unchanged : Write::changed;
}
} // namespace platform
