#pragma once

#include "machines/simulated/SimulatedMachine.h"

/** The simulated machine seen through a machine of the test's own, which passes every call on;
    a test overrides the calls it wants to answer differently. */
class ForwardingMachine : public platform::Machine
{
public:
    explicit ForwardingMachine (std::shared_ptr<platform::SimulatedMachine> machineToWrap) :
        machine (std::move (machineToWrap)) {}

    void addObserver (Observer& observer) override { machine->addObserver (observer); }
    void removeObserver (Observer& observer) override { machine->removeObserver (observer); }

    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override
    {
        return machine->getAudioProperty (object, address, value);
    }

    platform::Status setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value) override
    {
        return machine->setAudioProperty (object, address, value);
    }

    platform::Status watchAudioObject (platform::ObjectId object) override { return machine->watchAudioObject (object); }
    platform::Status getOutputLevels (platform::ObjectId object, std::vector<std::int8_t>& levels) override { return machine->getOutputLevels (object, levels); }
    std::vector<platform::UsbDevice> getUsbDevices() override { return machine->getUsbDevices(); }
    platform::PowerClient registerPowerClient() override { return machine->registerPowerClient(); }
    void deregisterPowerClient (platform::PowerClient client) override { machine->deregisterPowerClient (client); }
    void allowPowerChange (platform::PowerClient client, std::intptr_t requestId) override { machine->allowPowerChange (client, requestId); }
    void pause (unsigned int seconds) override { machine->pause (seconds); }

protected:
    std::shared_ptr<platform::SimulatedMachine> machine;
};

/** Fails every volume read of the chosen output channels, as an interface that stops answering
    for a moment does. */
class FailingVolumeReads final : public ForwardingMachine
{
public:
    using ForwardingMachine::ForwardingMachine;

    /** Channels 1 to 8; empty reads them all again. */
    void failReadsOf (std::vector<std::uint32_t> channels);

    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override;

private:
    std::mutex lock;
    std::vector<std::uint32_t> failing;
};
