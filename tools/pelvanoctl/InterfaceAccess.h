#pragma once

#include "state/ControlState.h"

#include <array>
#include <optional>

/** The interface as the command reaches it through the platform: found among the machine's audio
    devices as the panel finds it, written as the panel writes it. The machine must be set. */
namespace interfaceaccess
{
/** Binds the interface, giving the machine a moment to list it; false when none is there. */
bool bind();

/** Writes every channel's volume as the state has it (the mute floor for a muted channel). */
void writeVolumes (const ControlState& state);

/** What each channel reads as now; a channel that cannot be read reads as nothing. */
std::array<std::optional<float>, ControlState::channels> readVolumes();

/** The factory device state: 48000 Hz, the interface's own mute off, every channel at 0 dB. */
void writeFactoryDeviceState();

/** The output side's nominal rate, or nothing when it cannot be read. */
std::optional<double> readRate();

/** Sets the rate on both sides; false when the interface did not take it. */
bool setRate (double rate);
} // namespace interfaceaccess
