#pragma once

#include "machines/simulator-link/SimulatorServer.h"

#include <juce_core/juce_core.h>

#include <functional>

/** A simulator served in this process at a socket in a private folder of its own. */
class ServedSimulator final
{
public:
    explicit ServedSimulator (platform::SimulatorServer::Options options = {});
    ~ServedSimulator();

    /** Serves at the socket; a quit control is reported to onQuit, refused without it. */
    bool start (std::function<void()> onQuit = {});
    void stop() { server->stop(); }

    /** A fresh simulator at the same socket, as after a restart of its process. */
    bool restart();

    platform::SimulatedMachine& getMachine() { return server->getMachine(); }
    int countConnections() { return server->countConnections(); }
    const std::string& getSocketPath() const { return socketPath; }

    /** The Pelvano's object id on the served machine. */
    platform::ObjectId pelvanoObject();

    /** Polls until the condition holds; false if it never did within the time. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000);

private:
    const platform::SimulatorServer::Options options;
    juce::File folder;
    std::string socketPath;
    std::unique_ptr<platform::SimulatorServer> server;
};
