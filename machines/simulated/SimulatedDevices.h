#pragma once

#include "machines/simulated/SimulatedMachine.h"

#include <memory>

namespace platform
{
/** The Pelvano's audio side: inputs, eight outputs at 0 dB, 48000 Hz. */
SimulatedAudioDevice pelvanoAudioDevice();

/** The Pelvano's HID interface on the USB bus. */
UsbDevice pelvanoUsbDevice();

/** The computer's own sound card, listed before the Pelvano. */
SimulatedAudioDevice builtInAudioDevice();

/** This process's own machine: the built-in sound card, and the Pelvano plugged in. */
std::shared_ptr<SimulatedMachine> createLocalMachine();
} // namespace platform
