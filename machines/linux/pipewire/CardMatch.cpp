/*
 * Decides whether a PipeWire node is a sink of a given ALSA card by comparing property texts; a
 * card with a kernel number is matched by that alone, others by control device or name.
 */
#include "machines/linux/pipewire/CardMatch.h"

namespace linuxaudio
{
namespace
{
const std::string* find (const NodeProperties& node, const std::string& key)
{
    const auto found = node.find (key);
    return found == node.end() ? nullptr : &found->second;
}

bool isOnKernelCard (const NodeProperties& node, int index, const NodeProperties* device)
{
    const auto number = std::to_string (index);

    // The first key present decides, even on a mismatch: for card 2, a node with
    // "api.alsa.pcm.card" of "1" is refused without a look at the later key or the Device.
    for (const auto* key : { "api.alsa.pcm.card", "alsa.card" })
        if (const auto* card = find (node, key))
            return *card == number;

    const auto* card = device != nullptr ? find (*device, "api.alsa.card") : nullptr;
    return card != nullptr && *card == number;
}

/** "hw:2,0" plays on control device "hw:2"; a configured PCM usually shares its card's name. */
bool isOnDevice (const NodeProperties& node, const std::string& controlDevice)
{
    const auto* path = find (node, "api.alsa.path");

    if (path == nullptr || controlDevice.empty())
        return false;

    // The comma keeps numbers apart: "hw:2" matches "hw:2,0" but not "hw:20,0".
    return *path == controlDevice || path->rfind (controlDevice + ",", 0) == 0;
}

bool carriesCardName (const NodeProperties& node, const std::string& name)
{
    const auto* cardName = find (node, "alsa.card_name");
    // An empty name matches nothing, so unnamed cards do not pair with unnamed nodes.
    return cardName != nullptr && ! name.empty() && *cardName == name;
}
} // namespace

bool isSinkOfCard (const NodeProperties& node, const AlsaCard& card, const NodeProperties* device)
{
    const auto* mediaClass = find (node, "media.class");

    if (mediaClass == nullptr || *mediaClass != "Audio/Sink")
        return false;

    if (card.index.has_value())
        return isOnKernelCard (node, *card.index, device);

    return isOnDevice (node, card.controlDevice) || carriesCardName (node, card.name);
}
} // namespace linuxaudio
