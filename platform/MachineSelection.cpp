/*
 * Keeps the one session that the platform calls go through, behind a mutex. It is made on first
 * use and swapped out whole when the machine changes.
 */
#include "platform/MachineSelection.h"

#include "platform/AbsentMachine.h"
#include "platform/Session.h"

namespace platform
{
namespace
{
std::mutex selectionLock;

std::shared_ptr<Session>& selectedSession()
{
    static std::shared_ptr<Session> session;
    return session;
}
} // namespace

std::shared_ptr<Session> currentSession()
{
    const std::lock_guard<std::mutex> guard (selectionLock);
    auto& session = selectedSession();

    // The slot is empty at the start and after a null machine; the next caller fills it.
    if (session == nullptr)
        session = std::make_shared<Session> (std::make_shared<AbsentMachine>());

    return session;
}

void setMachine (std::shared_ptr<Machine> machine)
{
    auto next = machine != nullptr ? std::make_shared<Session> (std::move (machine)) : nullptr;
    std::shared_ptr<Session> previous;

    {
        const std::lock_guard<std::mutex> guard (selectionLock);
        previous = std::exchange (selectedSession(), std::move (next));
    }

    // Shutting down waits for an observer call in progress, so it runs after the lock is released:
    // a callback that asks for the current session could otherwise deadlock.
    if (previous != nullptr)
        previous->shutDown();
}

std::shared_ptr<Machine> getMachine()
{
    return currentSession()->getMachinePointer();
}
} // namespace platform
