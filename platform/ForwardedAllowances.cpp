/*
 * Puts a mutex around the allowance bookkeeping and calls passOn for a request that the
 * bookkeeping reports as complete. This can follow from a client's allowance, from a client
 * leaving, or from opening a request with nobody to wait for. The outcome is taken under the lock
 * and passOn called after its release, so the callback may call back into this object.
 */
#include "platform/ForwardedAllowances.h"

namespace platform
{
PowerClient ForwardedAllowances::addClient()
{
    const std::lock_guard<std::mutex> guard (lock);
    return allowances.addClient();
}

void ForwardedAllowances::removeClient (PowerClient client)
{
    // One departure can complete several requests, hence a list.
    std::vector<std::intptr_t> completed;

    {
        const std::lock_guard<std::mutex> guard (lock);
        completed = allowances.removeClient (client);
    }

    for (const auto requestId : completed)
        passOn (requestId);
}

void ForwardedAllowances::allow (PowerClient client, std::intptr_t requestId)
{
    bool completes = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        completes = allowances.allow (client, requestId);
    }

    if (completes)
        passOn (requestId);
}

void ForwardedAllowances::open (std::intptr_t requestId)
{
    bool nobodyToWaitFor = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        nobodyToWaitFor = allowances.open (requestId);
    }

    if (nobodyToWaitFor)
        passOn (requestId);
}

void ForwardedAllowances::forgetRequests()
{
    const std::lock_guard<std::mutex> guard (lock);
    allowances.closeAll();
}
} // namespace platform
