#pragma once

#include "machines/linux/pipewire/ClockSettings.h"

#include <optional>
#include <string>

namespace linuxaudio
{
/** The clock keys of PipeWire's settings metadata as a client of its own finds them, apart from
    any running graph, for a look at the computer; nothing when no PipeWire session answers
    within a few seconds. */
std::optional<ClockSettings> probeClockSettings();

/** The version of the PipeWire library this process runs with. */
std::string pipeWireLibraryVersion();
} // namespace linuxaudio
