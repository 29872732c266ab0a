/*
 * Stores each report of a machine in a list of its kind and wakes whoever waits. One mutex guards
 * the four lists, since reports may come from any thread while a test reads. The getters return
 * copies, so a caller can go through the records while new ones arrive. waitFor is the meeting
 * point: its condition usually calls those getters, which take the lock themselves.
 */
#include "MachineRecorder.h"

#include <algorithm>
#include <chrono>

void MachineRecorder::audioPropertiesChanged (platform::ObjectId object, const std::vector<platform::PropertyAddress>& addresses)
{
    {
        // The inner block frees the lock before the notification, so a woken thread need not wait
        // for it again.
        const std::lock_guard<std::mutex> guard (lock);
        changes.push_back ({ object, addresses });
    }

    reported.notify_all();
}

void MachineRecorder::usbDeviceAttached (const platform::UsbDevice& device)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        attached.push_back (device);
    }

    reported.notify_all();
}

void MachineRecorder::usbDeviceDetached (const platform::UsbDevice& device)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        detached.push_back (device);
    }

    reported.notify_all();
}

void MachineRecorder::powerMessageSent (platform::PowerMessage message, std::intptr_t requestId)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        powerMessages.push_back ({ message, requestId });
    }

    reported.notify_all();
}

std::vector<MachineRecorder::Change> MachineRecorder::getChanges() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return changes;
}

std::vector<platform::UsbDevice> MachineRecorder::getAttached() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return attached;
}

std::vector<platform::UsbDevice> MachineRecorder::getDetached() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return detached;
}

std::vector<MachineRecorder::PowerMessage> MachineRecorder::getPowerMessages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return powerMessages;
}

std::vector<MachineRecorder::Change> MachineRecorder::changesOf (platform::ObjectId object, std::uint32_t selector) const
{
    std::vector<Change> found;

    // Works on a copy, without holding the lock. A change that names the selector in several
    // addresses is still listed once.
    for (const auto& change : getChanges())
        if (change.object == object && std::any_of (change.addresses.begin(), change.addresses.end(), [selector] (const platform::PropertyAddress& address)
                                                    { return address.selector == selector; }))
            found.push_back (change);

    return found;
}

bool MachineRecorder::waitFor (const std::function<bool()>& condition, int timeoutMs) const
{
    // The condition reads the records itself, so it is checked with the lock free; the wait only
    // shortens the time between a report and the next check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // The condition is tried before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::unique_lock<std::mutex> guard (lock);
        // A report that lands between the check and this wait wakes nobody; the limit of 20 ms
        // bounds the delay that causes. A wakeup without a report does no harm, since the
        // condition is checked again.
        reported.wait_for (guard, std::chrono::milliseconds (20));
    }

    return true;
}
