#pragma once

#include "platform/UnixSocket.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

/** Stands between a simulator and its clients, at a socket of its own, and passes every frame on
    both ways. Told to go silent it still takes connections and reads what comes, but passes
    nothing on and answers nothing, as a simulator that hangs. It can also put frames of its own on
    the event streams, as a simulator gone wrong would.
*/
class SimulatorRelay final
{
public:
    SimulatorRelay (std::string simulatorSocketPath, std::string relaySocketPath);
    ~SimulatorRelay();

    bool start();
    const std::string& getSocketPath() const { return ownPath; }

    void goSilent() { silent = true; }
    void answerAgain() { silent = false; }

    /** Requests, subscriptions aside, that arrived while the relay was silent. */
    int countUnansweredRequests() const { return unansweredRequests; }

    /** Sends the payload as one frame to every client that subscribed to events. */
    void sendOnEventStreams (const std::string& payload);

private:
    struct Link;

    void acceptClients();
    void relay (Link& link);
    bool passClientFrame (Link& link);
    bool passSimulatorFrame (Link& link);

    const std::string simulatorPath, ownPath;
    platform::ScopedFd listening;
    std::atomic<bool> silent { false }, stopping { false };
    std::atomic<int> unansweredRequests { 0 };
    std::thread acceptThread;

    std::mutex linksLock;
    std::list<std::unique_ptr<Link>> links;
};
