/*
 * Tracks the clients that each power request still waits for. Opening a request copies the present
 * client set; allowances and removals take clients out, and the request is forgotten when its set
 * becomes empty.
 */
#include "platform/PowerAllowances.h"

namespace platform
{
PowerClient PowerAllowances::addClient()
{
    clients.insert (nextClient);
    return nextClient++;
}

std::vector<std::intptr_t> PowerAllowances::removeClient (PowerClient client)
{
    std::vector<std::intptr_t> completed;
    clients.erase (client);

    for (auto it = waiting.begin(); it != waiting.end();)
    {
        // Only a request this client was still holding up can complete here.
        if (it->second.erase (client) != 0 && it->second.empty())
        {
            completed.push_back (it->first);
            it = waiting.erase (it);
        }
        else
        {
            ++it;
        }
    }

    return completed;
}

bool PowerAllowances::open (std::intptr_t request)
{
    if (clients.empty())
        return true;

    // Being a copy, it leaves out clients that register later.
    waiting[request] = clients;
    return false;
}

bool PowerAllowances::allow (PowerClient client, std::intptr_t request)
{
    const auto it = waiting.find (request);

    // An unknown request, or a second allowance from one client, changes nothing, so a request
    // completes only once.
    if (it == waiting.end() || it->second.erase (client) == 0 || ! it->second.empty())
        return false;

    waiting.erase (it);
    return true;
}
} // namespace platform
