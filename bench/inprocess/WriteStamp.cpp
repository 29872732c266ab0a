#include "inprocess/WriteStamp.h"

#include "platform/CoreAudio.h"

#include <juce_core/juce_core.h>

WriteStamp::WriteStamp (std::shared_ptr<platform::Machine> machineToUse) :
    machine (std::move (machineToUse)) {}

void WriteStamp::addObserver (Observer& observer)
{
    machine->addObserver (observer);
}

void WriteStamp::removeObserver (Observer& observer)
{
    machine->removeObserver (observer);
}

platform::Status WriteStamp::getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value)
{
    return machine->getAudioProperty (object, address, value);
}

platform::Status WriteStamp::setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value)
{
    // Stamped on arrival, before the machine's own work, which is not the panel's.
    if (address.selector == kAudioDevicePropertyVolumeDecibels && address.element == 8)
    {
        lastEighthChannelWriteMs = juce::Time::getMillisecondCounterHiRes();
        ++eighthChannelWrites;
    }

    return machine->setAudioProperty (object, address, value);
}

platform::Status WriteStamp::watchAudioObject (platform::ObjectId object)
{
    return machine->watchAudioObject (object);
}

platform::Status WriteStamp::getOutputLevels (platform::ObjectId object, std::vector<std::int8_t>& levels)
{
    return machine->getOutputLevels (object, levels);
}

std::vector<platform::UsbDevice> WriteStamp::getUsbDevices()
{
    return machine->getUsbDevices();
}

platform::PowerClient WriteStamp::registerPowerClient()
{
    return machine->registerPowerClient();
}

void WriteStamp::deregisterPowerClient (platform::PowerClient client)
{
    machine->deregisterPowerClient (client);
}

void WriteStamp::allowPowerChange (platform::PowerClient client, std::intptr_t requestId)
{
    machine->allowPowerChange (client, requestId);
}

void WriteStamp::pause (unsigned int seconds)
{
    machine->pause (seconds);
}
