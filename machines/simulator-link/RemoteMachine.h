#pragma once

#include "machines/simulator-link/HwProtocol.h"
#include "platform/ForwardedAllowances.h"
#include "platform/ObservedMachine.h"
#include "platform/UnixSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
/** The machine served by a simulator process. Calls are requests over one connection; the
    machine's changes arrive as events over another, read by a thread of this object that hands
    them to the observers. When the simulator goes away, or leaves a call unanswered for longer
    than a user would notice, the machine reports its devices gone and calls fail at once; every
    half second it looks for a simulator that answers, then reports what that one has.
*/
class RemoteMachine final : public ObservedMachine
{
public:
    /** The simulator closes quiet connections; the machine renews one quiet for this long first. */
    static constexpr int defaultQuietLifetimeMs = 20000;
    static_assert (defaultQuietLifetimeMs < quietConnectionCloseMs);

    /** A machine linked to the simulator at the path; nothing if none answers there. */
    static std::shared_ptr<RemoteMachine> connect (const std::string& socketPath, int quietLifetimeMs = defaultQuietLifetimeMs);

    RemoteMachine (std::string socketPath, ScopedFd eventStream, int quietLifetimeMs = defaultQuietLifetimeMs);
    ~RemoteMachine() override;

    Status getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value) override;
    Status setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
    Status watchAudioObject (ObjectId object) override;
    Status getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels) override;
    std::vector<UsbDevice> getUsbDevices() override;
    PowerClient registerPowerClient() override;
    void deregisterPowerClient (PowerClient client) override;
    void allowPowerChange (PowerClient client, std::intptr_t requestId) override;
    void pause (unsigned int seconds) override;

    /** Sends one request to the simulator at the path and waits for its reply, as a command
        does: for longer than a call of the machine waits. */
    static std::optional<Reply> request (const std::string& socketPath, const Request& request);

    /** The longest a call waits for the simulator: well below a freeze that a user would notice
        on the thread that calls, well above a reply on a loaded machine. */
    static constexpr int callDeadlineMs = 300;

    /** Subscribing, when the machine is chosen and when the link looks for a simulator, is no
        call of the panel's: it may wait longer, so that a slow moment at the start does not
        leave the panel on a machine of its own. */
    static constexpr int subscribeDeadlineMs = 1000;
    static constexpr int commandReplyDeadlineMs = 5000;
    static constexpr int reconnectPeriodMs = 500;

private:
    std::optional<Reply> call (const Request& request);
    std::optional<Reply> exchangeOnRequestConnection (const Request& request);

    void followSimulator();
    bool waitForSimulator();
    void readEvents();
    bool isStopping();
    void deliver (const Event& event);
    void deliverPowerMessage (const Event& event);
    void passAllowanceOn (std::intptr_t requestId);
    void reportLoss();
    void reportReturn();

    const std::string path;
    const std::chrono::milliseconds quietLifetime;

    std::mutex requestLock;
    ScopedFd requests;
    std::chrono::steady_clock::time_point lastRequest;

    // False from the moment the simulator is found gone until the link has found one that answers.
    std::atomic<bool> linked { true };

    // The simulator counts this machine as one power client, which allows for all of its own.
    ForwardedAllowances allowances { [this] (std::intptr_t requestId)
                                     { passAllowanceOn (requestId); } };

    // The event stream and the devices last reported belong to the link's thread.
    ScopedFd events;
    std::map<std::uint64_t, UsbDevice> knownUsbDevices;

    std::mutex linkLock;
    std::condition_variable linkWake;
    bool stopping = false;
    std::thread link;
};
} // namespace platform
