/*
 * Forwards each call to the level poller of the session that is current at that moment, so a pause
 * or a listener belongs to that session and does not carry over to the next machine's.
 */
#include "platform/OutputLevels.h"

#include "platform/Session.h"

namespace platform
{
const std::int8_t* getOutputLevelSource (AudioObjectID device, UInt32 channel)
{
    return currentSession()->getLevelPoller().sourceFor (device, channel);
}

void pauseOutputLevels (bool paused)
{
    currentSession()->getLevelPoller().setPaused (paused);
}

void addOutputSoundListener (OutputSoundListener& listener)
{
    currentSession()->getLevelPoller().addSoundListener (listener);
}

void removeOutputSoundListener (OutputSoundListener& listener)
{
    currentSession()->getLevelPoller().removeSoundListener (listener);
}
} // namespace platform
