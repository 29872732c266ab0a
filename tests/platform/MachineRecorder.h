/*
 * Lets a test poll what a machine reports, whichever thread reports it. The tallies are atomic and
 * need no lock, while the list of changed selectors is guarded and asked through a method.
 */
#pragma once

#include "platform/Machine.h"

#include <atomic>
#include <mutex>
#include <vector>

/** Counts what a machine tells its observers. */
class MachineRecorder final : public platform::Machine::Observer
{
public:
    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>& addresses) override;
    void usbDeviceAttached (const platform::UsbDevice&) override { ++attached; }
    void usbDeviceDetached (const platform::UsbDevice&) override { ++detached; }
    void powerMessageSent (platform::PowerMessage, std::intptr_t requestId) override;

    bool sawChangeOf (std::uint32_t selector);

    std::atomic<int> propertyChanges { 0 }, attached { 0 }, detached { 0 }, powerMessages { 0 };
    /* Keeps only the newest request. */
    std::atomic<std::intptr_t> lastRequest { 0 };

private:
    std::mutex lock;
    std::vector<std::uint32_t> changed;
};
