/*
 * Answers audio reads, writes, watches and level queries with the not-running error, with one
 * exception: a read of the absence reason on the system object succeeds and yields a sentence for
 * the user.
 */
#include "platform/AbsentMachine.h"

#include "platform/CoreAudio.h"

#include <chrono>
#include <thread>

namespace platform
{
Status AbsentMachine::getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    // Object and selector must both match; scope and element are not looked at.
    if (object != kAudioObjectSystemObject || address.selector != kQuorHardwarePropertyAbsenceReason)
        return kAudioHardwareNotRunningError;

    value = std::string ("No audio system is running");
    return kAudioHardwareNoError;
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
    // This blocks the calling thread for the full time, although there is no hardware to wait for.
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
}
} // namespace platform
