#include "platform/AbsentMachine.h"

#include "platform/CoreAudio.h"

#include <chrono>
#include <thread>

namespace platform
{
Status AbsentMachine::getAudioProperty (ObjectId, const PropertyAddress&, PropertyValue&)
{
    return kAudioHardwareNotRunningError;
}

Status AbsentMachine::setAudioProperty (ObjectId, const PropertyAddress&, const PropertyValue&)
{
    return kAudioHardwareNotRunningError;
}

Status AbsentMachine::watchAudioObject (ObjectId)
{
    return kAudioHardwareNotRunningError;
}

Status AbsentMachine::getOutputLevels (ObjectId, std::vector<std::int8_t>&)
{
    return kAudioHardwareNotRunningError;
}

void AbsentMachine::pause (unsigned int seconds)
{
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
}
} // namespace platform
