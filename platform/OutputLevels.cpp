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
} // namespace platform
