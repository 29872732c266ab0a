/*
 * Runs a simulator server inside the calling process, on a socket in a temporary folder that lives
 * exactly as long as the object.
 */
#include "ServedSimulator.h"
#include "support/RemoveFolder.h"

#include <sys/stat.h>

ServedSimulator::ServedSimulator (platform::SimulatorServer::Options optionsToUse) :
    options (optionsToUse),
    folder (juce::File::createTempFile ("pelvano-hw")),
    server (std::make_unique<platform::SimulatorServer> (options))
{
    // The server refuses a socket folder that is open to others, so the mode is set to 0700 before
    // start can be called.
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    socketPath = folder.getChildFile ("hw.sock").getFullPathName().toStdString();
}

ServedSimulator::~ServedSimulator()
{
    server = nullptr;
    removeFolder (folder);
}

bool ServedSimulator::start (std::function<void()> onQuit)
{
    std::string error;
    return server->start (socketPath, error, std::move (onQuit));
}

bool ServedSimulator::restart()
{
    // The old server goes first, since a new one is refused while another still answers at the
    // same socket.
    server = nullptr;
    server = std::make_unique<platform::SimulatorServer> (options);
    return start();
}

platform::ObjectId ServedSimulator::pelvanoObject()
{
    for (platform::ObjectId object = 1; object < 1000; ++object)
        if (const auto device = getMachine().findAudioDevice (object); device.has_value() && device->name == "Pelvano")
            return object;

    return 0;
}

bool ServedSimulator::waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tried before the clock, so it runs at least once even with a timeout of
    // zero.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}
