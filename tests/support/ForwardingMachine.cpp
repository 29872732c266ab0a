/*
 * Hands each call to the wrapped machine with the same arguments and returns its result as it is.
 * A subclass overrides just the calls it wants to watch and then calls the version here to reach
 * the machine. The pointer given at construction must not be null, because each method
 * dereferences it unchecked.
 */
#include "support/ForwardingMachine.h"

ForwardingMachine::ForwardingMachine (std::shared_ptr<platform::Machine> machineToForwardTo) :
    machine (std::move (machineToForwardTo))
{
}

void ForwardingMachine::addObserver (Observer& observer)
{
    // The observer is registered with the wrapped machine itself, so notifications do not pass
    // through this object and a subclass cannot count them here.
    machine->addObserver (observer);
}

void ForwardingMachine::removeObserver (Observer& observer)
{
    machine->removeObserver (observer);
}

platform::Status ForwardingMachine::getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value)
{
    return machine->getAudioProperty (object, address, value);
}

platform::Status ForwardingMachine::setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value)
{
    return machine->setAudioProperty (object, address, value);
}

platform::Status ForwardingMachine::watchAudioObject (platform::ObjectId object)
{
    return machine->watchAudioObject (object);
}

platform::Status ForwardingMachine::getOutputLevels (platform::ObjectId object, std::vector<std::int8_t>& levels)
{
    return machine->getOutputLevels (object, levels);
}

std::vector<platform::UsbDevice> ForwardingMachine::getUsbDevices()
{
    return machine->getUsbDevices();
}

platform::PowerClient ForwardingMachine::registerPowerClient()
{
    // The client comes from the wrapped machine, so it has to go back through the same wrapper or
    // to that machine.
    return machine->registerPowerClient();
}

void ForwardingMachine::deregisterPowerClient (platform::PowerClient client)
{
    machine->deregisterPowerClient (client);
}

void ForwardingMachine::allowPowerChange (platform::PowerClient client, std::intptr_t requestId)
{
    machine->allowPowerChange (client, requestId);
}

void ForwardingMachine::pause (unsigned int seconds)
{
    machine->pause (seconds);
}
