#pragma once

#include "platform/Machine.h"

#include <condition_variable>
#include <functional>
#include <mutex>

/** Records everything a machine tells its observers, from any thread, and waits for it. */
class MachineRecorder final : public platform::Machine::Observer
{
public:
    struct Change
    {
        platform::ObjectId object;
        std::vector<platform::PropertyAddress> addresses;
    };

    struct PowerMessage
    {
        platform::PowerMessage message;
        std::intptr_t requestId;
    };

    void audioPropertiesChanged (platform::ObjectId object, const std::vector<platform::PropertyAddress>& addresses) override;
    void usbDeviceAttached (const platform::UsbDevice& device) override;
    void usbDeviceDetached (const platform::UsbDevice& device) override;
    void powerMessageSent (platform::PowerMessage message, std::intptr_t requestId) override;

    std::vector<Change> getChanges() const;
    std::vector<platform::UsbDevice> getAttached() const;
    std::vector<platform::UsbDevice> getDetached() const;
    std::vector<PowerMessage> getPowerMessages() const;

    /** The changes of the object that name this selector. */
    std::vector<Change> changesOf (platform::ObjectId object, std::uint32_t selector) const;

    /** Waits until the condition holds, checked after each report; false after the time. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000) const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable reported;
    std::vector<Change> changes;
    std::vector<platform::UsbDevice> attached, detached;
    std::vector<PowerMessage> powerMessages;
};
