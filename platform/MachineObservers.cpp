/*
 * Calls raw observer pointers, in the order they were added, under the one mutex that guards the
 * list, so adding or removing from another thread waits until a running notify ends.
 */
#include "platform/MachineObservers.h"

#include <algorithm>

namespace platform
{
void MachineObservers::add (Machine::Observer& observer)
{
    const std::lock_guard<std::mutex> guard (lock);
    observers.push_back (&observer);
}

void MachineObservers::remove (Machine::Observer& observer)
{
    const std::lock_guard<std::mutex> guard (lock);
    // An observer added twice is called twice per notification, but one removal drops both
    // entries.
    observers.erase (std::remove (observers.begin(), observers.end(), &observer), observers.end());
}

void MachineObservers::notify (const std::vector<Notification>& notifications)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& notification : notifications)
        for (auto* observer : observers)
            notification (*observer);
}
} // namespace platform
