#pragma once

#include "platform/MachineObservers.h"

namespace platform
{
/** A machine whose observers are kept and called by a MachineObservers list, as the machine
    interface promises; the machine only says what to tell them. */
class ObservedMachine : public Machine
{
public:
    void addObserver (Observer& observer) final { observers.add (observer); }
    void removeObserver (Observer& observer) final { observers.remove (observer); }

protected:
    using Notification = MachineObservers::Notification;

    /** Calls every observer with each notification in turn. Call it holding no lock of the machine. */
    void notify (const std::vector<Notification>& notifications) { observers.notify (notifications); }
    void notify (const Notification& notification) { observers.notify ({ notification }); }

private:
    MachineObservers observers;
};
} // namespace platform
