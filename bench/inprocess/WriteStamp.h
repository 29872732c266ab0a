#pragma once

#include "platform/Machine.h"

#include <atomic>
#include <memory>

/** Stands between the platform layer and a machine, and notes when the eighth output channel's
    volume write reaches it; everything else passes straight through. */
class WriteStamp final : public platform::Machine
{
public:
    explicit WriteStamp (std::shared_ptr<platform::Machine> machineToUse);

    /** How many eighth-channel writes arrived, and when the last one did (high-resolution ms). */
    int getEighthChannelWrites() const noexcept { return eighthChannelWrites; }
    double getLastEighthChannelWriteMs() const noexcept { return lastEighthChannelWriteMs; }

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
    std::shared_ptr<platform::Machine> machine;
    std::atomic<int> eighthChannelWrites { 0 };
    std::atomic<double> lastEighthChannelWriteMs { 0.0 };
};
