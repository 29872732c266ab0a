/*
 * Stores what a machine reports so that a test on another thread can wait for it.
 */
#include "MachineRecorder.h"

#include <algorithm>

void MachineRecorder::audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>& addresses)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& address : addresses)
        changed.push_back (address.selector);

    ++propertyChanges;
}

void MachineRecorder::powerMessageSent (platform::PowerMessage, std::intptr_t requestId)
{
    // Stored before the count goes up, so a test that has seen the count rise finds the request's
    // id here.
    lastRequest = requestId;
    ++powerMessages;
}

bool MachineRecorder::sawChangeOf (std::uint32_t selector)
{
    const std::lock_guard<std::mutex> guard (lock);
    return std::find (changed.begin(), changed.end(), selector) != changed.end();
}
