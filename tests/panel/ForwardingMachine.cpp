/*
 * Answers volume reads of chosen channels with an error and passes other reads on to the wrapped
 * machine.
 */
#include "ForwardingMachine.h"

#include "device/AudioBinding.h"

#include <algorithm>

void FailingVolumeReads::failReadsOf (std::vector<std::uint32_t> channels)
{
    const std::lock_guard<std::mutex> guard (lock);
    failing = std::move (channels);
}

platform::Status FailingVolumeReads::getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value)
{
    {
        // The inner block releases the lock before the read is forwarded, so the wrapped machine
        // runs without it.
        const std::lock_guard<std::mutex> guard (lock);

        if (address.selector == kAudioDevicePropertyVolumeDecibels && std::find (failing.begin(), failing.end(), address.element) != failing.end())
            return kAudioHardwareNotRunningError;
    }

    return ForwardingMachine::getAudioProperty (object, address, value);
}
