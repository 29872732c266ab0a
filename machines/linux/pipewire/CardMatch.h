#pragma once

#include <map>
#include <optional>
#include <string>

namespace linuxaudio
{
/** What ALSA tells of a card: its kernel number (absent for a card that only the ALSA
    configuration defines), its control device ("hw:2", or the configured name) and its name. */
struct AlsaCard
{
    std::optional<int> index;
    std::string controlDevice, name;
};

using NodeProperties = std::map<std::string, std::string>;

/** Whether a PipeWire node is a sink that plays on this card, by the ALSA properties that
    PipeWire's card code and the session manager put on the nodes of a card. A kernel card is
    known by its number alone, so two cards of the same model stay apart: the node's PCM card
    (`api.alsa.pcm.card`, `alsa.card`), else the card of the Device the node belongs to
    (`device.id` → that Device's `api.alsa.card`; null when the graph does not know it). The
    node itself never carries `api.alsa.card`. A configured card is known by its device or its
    name. */
bool isSinkOfCard (const NodeProperties& node, const AlsaCard& card, const NodeProperties* device);
} // namespace linuxaudio
