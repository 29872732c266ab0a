#include "support/RecordingMachine.h"

RecordingMachine::RecordingMachine (std::shared_ptr<platform::Machine> machineToRecord) :
    recorded (std::move (machineToRecord))
{
}

int RecordingMachine::countReads (std::uint32_t selector)
{
    const std::lock_guard<std::mutex> guard (lock);
    return reads[selector];
}

int RecordingMachine::countWrites (std::uint32_t selector)
{
    const std::lock_guard<std::mutex> guard (lock);
    return writes[selector];
}

void RecordingMachine::addObserver (Observer& observer)
{
    recorded->addObserver (observer);
}

void RecordingMachine::removeObserver (Observer& observer)
{
    recorded->removeObserver (observer);
}

platform::Status RecordingMachine::getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++reads[address.selector];
    }

    return recorded->getAudioProperty (object, address, value);
}

platform::Status RecordingMachine::setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++writes[address.selector];
    }

    return recorded->setAudioProperty (object, address, value);
}

platform::Status RecordingMachine::watchAudioObject (platform::ObjectId object)
{
    return recorded->watchAudioObject (object);
}

platform::Status RecordingMachine::getOutputLevels (platform::ObjectId object, std::vector<std::int8_t>& levels)
{
    return recorded->getOutputLevels (object, levels);
}

std::vector<platform::UsbDevice> RecordingMachine::getUsbDevices()
{
    return recorded->getUsbDevices();
}

platform::PowerClient RecordingMachine::registerPowerClient()
{
    return recorded->registerPowerClient();
}

void RecordingMachine::deregisterPowerClient (platform::PowerClient client)
{
    recorded->deregisterPowerClient (client);
}

void RecordingMachine::allowPowerChange (platform::PowerClient client, std::intptr_t requestId)
{
    recorded->allowPowerChange (client, requestId);
}

void RecordingMachine::pause (unsigned int seconds)
{
    recorded->pause (seconds);
}
