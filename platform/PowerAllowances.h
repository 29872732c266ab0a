#pragma once

#include "platform/Machine.h"

#include <map>
#include <set>
#include <vector>

namespace platform
{
/** The registered power clients, and for each pending power change the clients it still waits
    for. Its owner locks it. */
class PowerAllowances final
{
public:
    PowerClient addClient();

    /** Ends the client; returns the requests that waited for nobody else, now complete. */
    std::vector<std::intptr_t> removeClient (PowerClient client);

    /** Waits for every client there is now; true when there is none, so the request is complete. */
    bool open (std::intptr_t request);

    /** True when this allowance completes the request. */
    bool allow (PowerClient client, std::intptr_t request);

    bool isOpen (std::intptr_t request) const { return waiting.count (request) != 0; }
    bool anyOpen() const { return ! waiting.empty(); }

    /** Stops waiting for the request, or for every request. */
    void close (std::intptr_t request) { waiting.erase (request); }
    void closeAll() { waiting.clear(); }

private:
    std::set<PowerClient> clients;
    std::map<std::intptr_t, std::set<PowerClient>> waiting;
    PowerClient nextClient = 1;
};
} // namespace platform
