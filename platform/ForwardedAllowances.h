#pragma once

#include "platform/PowerAllowances.h"

#include <functional>
#include <mutex>

namespace platform
{
/** The power clients of a machine that is itself one client of whatever sends it the power
    messages (a simulator, the system): it passes a request's allowance on once each of its own
    clients has given it, at once when it has none. Any thread may call it; the allowance is
    passed on holding no lock. */
class ForwardedAllowances final
{
public:
    using PassOn = std::function<void (std::intptr_t requestId)>;

    explicit ForwardedAllowances (PassOn passOnToUse) :
        passOn (std::move (passOnToUse)) {}

    PowerClient addClient();
    void removeClient (PowerClient client);
    void allow (PowerClient client, std::intptr_t requestId);

    /** A request that waits for this machine's allowance has come. */
    void open (std::intptr_t requestId);

    /** The requests pending so far need no allowance any more: their sender has gone. */
    void forgetRequests();

private:
    const PassOn passOn;
    std::mutex lock;
    PowerAllowances allowances;
};
} // namespace platform
