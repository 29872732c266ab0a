#pragma once

#include "platform/Machine.h"

#include <functional>
#include <mutex>
#include <vector>

namespace platform
{
/** A machine's observers, called as the machine interface promises: holding this list's lock
    and nothing else of the machine's, so that a removed observer is never called again.
*/
class MachineObservers final
{
public:
    using Notification = std::function<void (Machine::Observer&)>;

    void add (Machine::Observer& observer);

    /** Waits for a call in progress to return. */
    void remove (Machine::Observer& observer);

    /** Calls every observer with each notification in turn. Call it holding no lock of the machine. */
    void notify (const std::vector<Notification>& notifications);

private:
    std::mutex lock;
    std::vector<Machine::Observer*> observers;
};
} // namespace platform
