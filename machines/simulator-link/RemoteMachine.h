#pragma once

#include "machines/simulator-link/HwProtocol.h"
#include "platform/MachineObservers.h"
#include "platform/UnixSocket.h"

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
    them to the observers. When the simulator goes away the machine reports its devices gone, and
    every half second it looks for a simulator to come back, then reports what that one has.
*/
class RemoteMachine final : public Machine
{
public:
    /** A machine linked to the simulator at the path; nothing if none answers there. */
    static std::shared_ptr<RemoteMachine> connect (const std::string& socketPath);

    RemoteMachine (std::string socketPath, ScopedFd eventStream);
    ~RemoteMachine() override;

    void addObserver (Observer& observer) override;
    void removeObserver (Observer& observer) override;
    Status getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value) override;
    Status setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
    Status watchAudioObject (ObjectId object) override;
    Status getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels) override;
    std::vector<UsbDevice> getUsbDevices() override;
    void allowPowerChange (std::intptr_t requestId) override;
    void pause (unsigned int seconds) override;

    /** Sends one request to the simulator at the path and waits for its reply. */
    static std::optional<Reply> request (const std::string& socketPath, const Request& request);

    static constexpr int replyDeadlineMs = 5000;
    static constexpr int reconnectPeriodMs = 500;

private:
    std::optional<Reply> call (const Request& request);

    void followSimulator();
    void readEvents();
    void deliver (const Event& event);
    void reportLoss();
    void reportReturn();
    void notify (const MachineObservers::Notification& notification);

    const std::string path;

    std::mutex requestLock;
    ScopedFd requests;
    std::chrono::steady_clock::time_point lastRequest;

    MachineObservers observers;

    std::mutex linkLock;
    std::condition_variable linkWake;
    ScopedFd events;
    std::map<std::uint64_t, UsbDevice> knownUsbDevices;
    bool stopping = false;
    std::thread link;
};
} // namespace platform
