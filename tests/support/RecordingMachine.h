#pragma once

#include "platform/Machine.h"

#include <map>
#include <memory>
#include <mutex>

/** A machine that passes every call to another one and counts, by selector, the property reads
    and writes that reach it through the machine interface: what the program above asked for,
    as opposed to what other programs change on the machine behind it. */
class RecordingMachine final : public platform::Machine
{
public:
    explicit RecordingMachine (std::shared_ptr<platform::Machine> machineToRecord);

    /** The reads (a size query is one) and the writes of this selector so far. */
    int countReads (std::uint32_t selector);
    int countWrites (std::uint32_t selector);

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
    const std::shared_ptr<platform::Machine> recorded;
    std::mutex lock;
    std::map<std::uint32_t, int> reads, writes;
};
