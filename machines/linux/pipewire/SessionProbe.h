#pragma once

#include "machines/linux/pipewire/CardMatch.h"
#include "machines/linux/pipewire/ClockSettings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace linuxaudio
{
/** What one look at a PipeWire session finds, apart from any running graph: the clock keys of
    its settings metadata, every sink node's properties, and every audio Device's by its id. */
struct SessionLook
{
    ClockSettings clock;
    std::vector<NodeProperties> sinks;
    std::map<std::uint32_t, NodeProperties> devices;

    /** A sink's properties and its Device's (empty where the session has none). */
    struct CardSink
    {
        NodeProperties node, device;
    };

    /** The sink that plays on the card; nothing when none does. */
    std::optional<CardSink> findSinkOf (const AlsaCard& card) const;
};

/** A look at the session as a client of its own, for a look at the computer; nothing when no
    PipeWire session answers within a few seconds. */
std::optional<SessionLook> probeSession();

/** The version of the PipeWire library this process runs with. */
std::string pipeWireLibraryVersion();
} // namespace linuxaudio
