#pragma once

#include "platform/UnixSocket.h"

/** The panel's instance lock, held by the command while it works: a panel started meanwhile
    waits for it and then reads what the command stored, and two commands take turns. */
class InstanceLock final
{
public:
    enum class Outcome
    {
        held,         ///< this process holds it
        panelRunning, ///< a panel holds it and answers at its socket
        timedOut,     ///< another holder neither let go nor answered in time
        impossible    ///< the runtime folder is not private: nothing can be held
    };

    Outcome take (int timeoutMs = 10000);

private:
    platform::ScopedFd fd;
};
