#pragma once

#include "platform/CoreAudio.h"
#include "platform/LevelPoller.h"

namespace platform
{
/** A byte that follows what one output channel (1 to 8) of the device plays, after its volume and
    mute, as a level meter's raw value (see Machine::getOutputLevels). A thread of the platform
    rewrites it every few tens of milliseconds with single-byte stores; readers need no lock. The
    byte stays valid for the rest of the program and reads 0 once the device is gone. Null when the
    device has no such channel. */
const std::int8_t* getOutputLevelSource (AudioObjectID device, UInt32 channel);

/** While the meters cannot be seen (the window minimised or unmapped) no levels are read from the
    device, so that a machine may stop listening; the bytes read 0 meanwhile. */
void pauseOutputLevels (bool paused);

/** The listener is told, on a thread of the platform, whenever one of the bytes begins to show a
    level after it read silence: a reader may stop looking at silent bytes until then. */
using OutputSoundListener = LevelPoller::SoundListener;
void addOutputSoundListener (OutputSoundListener& listener);
void removeOutputSoundListener (OutputSoundListener& listener);
} // namespace platform
