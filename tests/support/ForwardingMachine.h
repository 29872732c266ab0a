#pragma once

#include "platform/Machine.h"

#include <memory>

/** Stands between the platform and a machine and passes every call on: the base of the
    wrappers that tests and benchmarks put there to watch what the program above asks for. */
class ForwardingMachine : public platform::Machine
{
public:
    explicit ForwardingMachine (std::shared_ptr<platform::Machine> machineToForwardTo);

    void addObserver (Observer& observer) override;
    void removeObserver (Observer& observer) override;
    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override;
    platform::Status setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value) override;
    platform::Status watchAudioObject (platform::ObjectId object) override;
    platform::Status getOutputLevels (platform::ObjectId object, std::vector<std::int8_t>& levels) override;
    std::vector<platform::UsbDevice> getUsbDevices() override;
    platform::PowerClient registerPowerClient() override;
    void deregisterPowerClient (platform::PowerClient client) override;
    void allowPowerChange (platform::PowerClient client, std::intptr_t requestId) override;
    void pause (unsigned int seconds) override;

private:
    const std::shared_ptr<platform::Machine> machine;
};
