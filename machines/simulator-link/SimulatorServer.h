#pragma once

#include "machines/simulated/SimulatedMachine.h"
#include "machines/simulator-link/HwProtocol.h"
#include "platform/UnixSocket.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace platform
{
/** The simulated machine as a process of its own serves it, as an operating system's audio server
    does: panels reach it through the Machine interface over a socket and get its changes as
    events, and other programs change the interface with controls. Every connection has a thread;
    one that sends anything but whole, well-formed messages in time is dropped and changes
    nothing. Every subscriber is a power client of the machine: a sleep waits for each one's
    allowance, as the system waits for every program registered for its power messages.
*/
class SimulatorServer final : private Machine::Observer
{
public:
    struct Options
    {
        int idleLimitMs = quietConnectionCloseMs;
    };

    /** The machine served: the built-in sound card and the Pelvano plugged in, playing music. */
    SimulatorServer();
    explicit SimulatorServer (Options optionsToUse);
    ~SimulatorServer() override;

    /** Starts serving at the path; on failure the error says why. A quit control is answered
        and then reported to onQuit, on a connection's thread; the owner stops the server. Without
        onQuit, quit is refused: the simulator then ends with the program it runs in. */
    bool start (const std::string& socketPath, std::string& error, std::function<void()> onQuit = {});
    void stop();

    SimulatedMachine& getMachine() { return *machine; }

    /** The Pelvano's object on the served machine while it is plugged in. */
    ObjectId getPelvanoObject() const { return pelvanoObject; }

    /** The connections being served now, event streams included. */
    int countConnections();

    static constexpr int maxConnections = 32;
    static constexpr int messageDeadlineMs = 500;

private:
    struct Connection;

    void acceptConnections();
    void serve (Connection& connection);
    void streamEvents (Connection& connection);
    void sendEvents (Connection& connection);
    void reapFinishedConnections();

    Reply answer (const Request& request);
    Reply control (const HwControl& control);
    Reply setVolume (const HwControl& control);
    Reply setRate (double rate);
    Reply unplug();
    Reply plug();
    std::string describeStatus();

    void broadcast (const Event& event);
    void broadcast (const std::function<std::string (const Connection&)>& payloadFor);
    void audioPropertiesChanged (ObjectId object, const std::vector<PropertyAddress>& addresses) override;
    void usbDeviceAttached (const UsbDevice& device) override;
    void usbDeviceDetached (const UsbDevice& device) override;
    void powerMessageSent (PowerMessage message, std::intptr_t requestId) override;

    const Options options;
    std::shared_ptr<SimulatedMachine> machine;

    std::mutex controlLock;
    ObjectId pelvanoObject = 0;
    std::uint64_t pelvanoBusId = 0;
    std::optional<SimulatedAudioDevice> unpluggedPelvano;

    std::string path;
    std::function<void()> quitRequested;
    ScopedFd listening;
    std::atomic<bool> stopping { false };
    std::thread acceptThread;

    std::mutex connectionsLock;
    std::list<std::unique_ptr<Connection>> connections;
};
} // namespace platform
