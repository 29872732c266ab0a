#pragma once

#include "machines/linux/pipewire/CardMatch.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace linuxaudio
{
/** The node's channel positions ("FL", "AUX3" ...) in its channel order, from audio.position;
    AUX0 onwards for audio.channels where the node lists none. */
std::vector<std::string> channelPositionsOf (const NodeProperties& node);

/** The PCM channel to card channel route of ALSA's `surround71` for a USB card: entry k is the
    card channel that PCM channel k plays on. */
using SurroundRoute = std::vector<int>;

/** For each of the card's outputs (hardware order), the node channel that plays on it, or nothing
    when none does, by the PCM the node opens (api.alsa.path): a `hw:` PCM (the pro audio profile)
    plays channel k on output k; `surround71:` through the route (identity when empty); `front:`
    its two channels on outputs 1 and 2; any other PCM (a configured card) in its own order. */
std::vector<std::optional<std::size_t>> nodeChannelOfEachOutput (const NodeProperties& node, std::size_t outputs,
                                                                 const SurroundRoute& surround71);
} // namespace linuxaudio
