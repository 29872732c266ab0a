#include "inprocess/WriteStamp.h"

#include "platform/CoreAudio.h"

#include <juce_core/juce_core.h>

platform::Status WriteStamp::setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value)
{
    // Stamped on arrival, before the machine's own work, which is not the panel's.
    if (address.selector == kAudioDevicePropertyVolumeDecibels && address.element == 8)
    {
        lastEighthChannelWriteMs = juce::Time::getMillisecondCounterHiRes();
        ++eighthChannelWrites;
    }

    return ForwardingMachine::setAudioProperty (object, address, value);
}
