/*
 * Calls its clients in the order they were added. It holds bare pointers, so a client must be
 * removed before it is destroyed.
 */
#include "controls/SharedTicker.h"

SharedTicker::SharedTicker (int periodMs) :
    period (periodMs)
{
}

SharedTicker::~SharedTicker()
{
    stopTimer();
}

void SharedTicker::add (Client& client)
{
    clients.addIfNotAlreadyThere (&client);

    // Starting a running timer again would restart its countdown and delay the clients already
    // waiting.
    if (! isTimerRunning())
        startTimer (period);
}

void SharedTicker::remove (Client& client)
{
    clients.removeAllInstancesOf (&client);

    if (clients.isEmpty())
        stopTimer();
}

bool SharedTicker::contains (const Client& client) const
{
    return clients.contains (const_cast<Client*> (&client));
}

void SharedTicker::timerCallback()
{
    // A client's tick may remove it, or another one, from the list.
    const auto current = clients;

    // The check against the live list skips a client removed earlier in this pass.
    for (auto* client : current)
        if (clients.contains (client))
            client->tick();
}
