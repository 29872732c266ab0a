/*
 * Relays frames between clients and a simulator, with one thread that accepts and one more for
 * each connection. Each accepted client gets its own connection to the simulator, and the two are
 * held together in a Link whose thread polls both ends and moves one whole frame at a time. The
 * silent and stopping flags are atomics read by those threads, so a change takes effect at their
 * next frame or poll.
 */
#include "SimulatorRelay.h"

#include "machines/simulator-link/HwProtocol.h"

#include <poll.h>

namespace
{
// Bounds how long an idle thread takes to notice stopping, and so how long the destructor waits in
// its joins.
constexpr int pollSliceMs = 20;
constexpr int frameDeadlineMs = 500;
} // namespace

struct SimulatorRelay::Link
{
    platform::ScopedFd client, simulator;
    // The link's own thread and a caller of sendOnEventStreams may both write to the client; the
    // lock keeps their frames from mixing.
    std::mutex clientWriteLock;
    std::atomic<bool> isEventStream { false };
    std::thread thread;
};

SimulatorRelay::SimulatorRelay (std::string simulatorSocketPath, std::string relaySocketPath) :
    simulatorPath (std::move (simulatorSocketPath)),
    ownPath (std::move (relaySocketPath))
{
}

SimulatorRelay::~SimulatorRelay()
{
    stopping = true;

    // The accepting thread is joined first, so that links can no longer grow while it is walked
    // without the lock.
    if (acceptThread.joinable())
        acceptThread.join();

    for (auto& link : links)
        link->thread.join();
}

bool SimulatorRelay::start()
{
    std::string error;
    listening = platform::listenOnSocket (ownPath, error);

    if (! listening.isValid())
        return false;

    acceptThread = std::thread ([this]
                                { acceptClients(); });
    return true;
}

void SimulatorRelay::sendOnEventStreams (const std::string& payload)
{
    const std::lock_guard<std::mutex> guard (linksLock);

    for (auto& link : links)
    {
        const std::lock_guard<std::mutex> writeGuard (link->clientWriteLock);

        if (link->isEventStream && link->client.isValid())
            platform::writeFrame (link->client.get(), payload);
    }
}

void SimulatorRelay::acceptClients()
{
    while (! stopping)
    {
        if (! platform::waitUntilReadable (listening.get(), pollSliceMs))
            continue;

        auto client = platform::acceptPeerOfSameUser (listening.get());
        auto simulator = platform::connectToSocket (simulatorPath);

        if (! client.isValid() || ! simulator.isValid())
            continue;

        const std::lock_guard<std::mutex> guard (linksLock);
        auto& link = *links.emplace_back (std::make_unique<Link>());
        link.client = std::move (client);
        link.simulator = std::move (simulator);
        // The Link is held by pointer and stays in the list until the relay is destroyed, so the
        // reference remains good for the thread's whole life.
        link.thread = std::thread ([this, &link]
                                   { relay (link); });
    }
}

void SimulatorRelay::relay (Link& link)
{
    while (! stopping)
    {
        pollfd ends[] { { link.client.get(), POLLIN, 0 }, { link.simulator.get(), POLLIN, 0 } };

        if (::poll (ends, 2, pollSliceMs) <= 0)
            continue;

        if ((ends[0].revents != 0 && ! passClientFrame (link)) || (ends[1].revents != 0 && ! passSimulatorFrame (link)))
            break;
    }

    // Either side's end ends the other's, as it would without the relay in between.
    const std::lock_guard<std::mutex> guard (link.clientWriteLock);
    link.client.reset();
    link.simulator.reset();
}

bool SimulatorRelay::passClientFrame (Link& link)
{
    const auto frame = platform::readFrame (link.client.get(), frameDeadlineMs);

    if (! frame.has_value())
        return false;

    const auto request = platform::decodeRequest (*frame);
    const auto subscribes = request.has_value() && request->type == platform::MessageType::subscribe;

    // Marked even while silent, so sendOnEventStreams still reaches a client that subscribed
    // during the silence.
    if (subscribes)
        link.isEventStream = true;

    if (silent)
    {
        if (! subscribes)
            ++unansweredRequests;

        return true;
    }

    return platform::writeFrame (link.simulator.get(), *frame);
}

bool SimulatorRelay::passSimulatorFrame (Link& link)
{
    const auto frame = platform::readFrame (link.simulator.get(), frameDeadlineMs);

    if (! frame.has_value())
        return false;

    // A silent simulator sends nothing: whatever it had on its way is lost.
    if (silent)
        return true;

    const std::lock_guard<std::mutex> guard (link.clientWriteLock);
    return platform::writeFrame (link.client.get(), *frame);
}
