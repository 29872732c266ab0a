/*
 * Joins two gain stages, the card's mixer and a node in the sound server, into one volume per
 * output. A level read is the sum of both stages; a level written goes to the card first, and the
 * node takes what lies below the card's range. Channels the card lacks are left to the node alone.
 * Mute goes to one of the two, chosen at each call.
 */
#include "machines/linux/CardVolume.h"

#include <algorithm>

namespace platform
{
namespace
{
// One failed write fails the pair, and a change in either stage counts as a change.
OutputVolume::Write combine (OutputVolume::Write a, OutputVolume::Write b)
{
    using Write = OutputVolume::Write;

    if (a == Write::failed || b == Write::failed)
        return Write::failed;

    return a == Write::changed || b == Write::changed ? Write::changed : Write::unchanged;
}
} // namespace

CardVolume::CardVolume (std::shared_ptr<CardMixer> hardwareToUse, std::shared_ptr<OutputVolume> nodeToUse) :
    hardware (std::move (hardwareToUse)),
    node (std::move (nodeToUse))
{
}

std::uint32_t CardVolume::hardwareChannels() const
{
    // Zero also for a mixer that has switches only, so the other methods can test this number
    // before they use the card's volume.
    return hardware != nullptr && hardware->hasVolume() ? hardware->getChannelCount() : 0;
}

bool CardVolume::nodeHas (std::uint32_t channel) const
{
    return node != nullptr && channel < node->getChannelCount();
}

std::uint32_t CardVolume::getChannelCount() const
{
    // A card with two channels beside a node with eight gives eight.
    return std::max (hardwareChannels(), node != nullptr ? node->getChannelCount() : 0u);
}

OutputVolume::Range CardVolume::getRange() const
{
    if (hardwareChannels() > 0)
        return hardware->getRange();

    return node != nullptr ? node->getRange() : Range {};
}

std::optional<float> CardVolume::getDb (std::uint32_t channel)
{
    auto decibels = 0.0f;

    if (channel < hardwareChannels())
    {
        const auto lowest = hardware->isAtLowestStep (channel);
        const auto own = hardware->getDb (channel);

        if (! lowest.has_value() || ! own.has_value())
            return std::nullopt;

        // Without the node, the lowest step is the quietest the output gets.
        if (*lowest && (hardware->lowestStepMutes() || ! nodeHas (channel)))
            return silenceDb;

        decibels = *own;
    }
    else if (! nodeHas (channel))
    {
        return std::nullopt;
    }

    if (nodeHas (channel))
    {
        const auto inNode = node->getDb (channel);

        // The node's bottom is zero amplitude.
        if (inNode.has_value() && *inNode <= node->getRange().minimumDb)
            return silenceDb;

        // An unreadable node adds nothing to a card channel, but leaves a channel without hardware
        // with no level at all.
        if (inNode.has_value())
            decibels += *inNode;
        else if (channel >= hardwareChannels())
            return std::nullopt;
    }

    return decibels;
}

OutputVolume::Write CardVolume::setNodeDb (std::uint32_t channel, float decibels)
{
    // Unchanged rather than failed, so that combine passes on the card's own result.
    if (! nodeHas (channel))
        return Write::unchanged;

    // Only a change goes out: each write of the node is a message to the sound server.
    if (node->getDb (channel) == decibels)
        return Write::unchanged;

    return node->setDb (channel, decibels);
}

OutputVolume::Write CardVolume::setDb (std::uint32_t channel, float decibels)
{
    const auto silent = decibels <= silenceDb;
    const auto nodeBottom = node != nullptr ? node->getRange().minimumDb : 0.0f;

    if (channel >= hardwareChannels())
        return nodeHas (channel) ? node->setDb (channel, silent ? nodeBottom : decibels) : Write::failed;

    if (silent)
    {
        const auto written = hardware->setLowestStep (channel);
        // A step that mutes is enough by itself, so the node goes to 0 dB; otherwise the node's
        // bottom makes the silence.
        return combine (written, setNodeDb (channel, hardware->lowestStepMutes() ? 0.0f : nodeBottom));
    }

    // What the card's range does not reach, the node gives.
    const auto written = hardware->setDb (channel, decibels);
    const auto onCard = hardware->getDb (channel);
    // With a card floor of -50 dB, a request for -60 dB reads back as -50 and the node takes the
    // other -10. Within the card's range the node goes to 0 dB, which also lifts an earlier
    // silence.
    const auto rest = onCard.has_value() && decibels < hardware->getRange().minimumDb ? std::min (0.0f, decibels - *onCard) : 0.0f;
    return combine (written, setNodeDb (channel, rest));
}

// An unreadable card mute falls through to the node, so the result can be null when there is no
// node.
OutputVolume* CardVolume::muteVolume() const
{
    if (hardware != nullptr && hardware->getMute().has_value())
        return hardware.get();

    return node.get();
}

std::optional<bool> CardVolume::getMute()
{
    auto* volume = muteVolume();
    return volume != nullptr ? volume->getMute() : std::nullopt;
}

OutputVolume::Write CardVolume::setMute (bool muted)
{
    auto* volume = muteVolume();
    return volume != nullptr ? volume->setMute (muted) : Write::failed;
}
} // namespace platform
