/*
 * Presents a simulator in another process as a Machine, over two socket connections. Calls from
 * the program share one request connection, one at a time under requestLock, while a thread of its
 * own reads events from the other and passes them to the observers. The linked flag joins the two
 * sides: a failed call clears it, which makes the thread leave its event loop, report the devices
 * as gone and subscribe again until the simulator answers. While it is clear, calls fail at once
 * instead of waiting.
 */
#include "machines/simulator-link/RemoteMachine.h"

#include "platform/CoreAudio.h"

#include <algorithm>
#include <chrono>

namespace platform
{
namespace
{
constexpr int eventDeadlineMs = 500;
constexpr int stopCheckMs = 100;

// A deadline already passed gives 0 rather than a negative wait.
int millisecondsUntil (std::int64_t deadline)
{
    return (int) std::max<std::int64_t> (deadline - deadlineAfter (0), 0);
}

// The reply gets only the time left until the deadline: if connecting and writing used 200 of 500
// ms, reading waits 300 ms at most. A failed write, a timeout and an undecodable reply all come
// back as nullopt.
std::optional<Reply> exchange (int fd, const Request& request, std::int64_t deadline)
{
    if (! writeFrame (fd, encode (request)))
        return std::nullopt;

    const auto frame = readFrame (fd, millisecondsUntil (deadline));
    return frame.has_value() ? decodeReply (*frame) : std::nullopt;
}

ScopedFd subscribe (const std::string& path)
{
    // Taken before connecting, so that the connection and the reply share one time limit.
    const auto deadline = deadlineAfter (RemoteMachine::subscribeDeadlineMs);
    auto fd = connectToSocket (path, RemoteMachine::subscribeDeadlineMs);
    Request request;
    request.type = MessageType::subscribe;

    // A stream is handed on only after its reply has arrived, because from then on the simulator
    // sends later changes. The callers see failure as an invalid descriptor.
    if (fd.isValid() && ! exchange (fd.get(), request, deadline).has_value())
        fd.reset();

    return fd;
}

Request requestOf (MessageType type, ObjectId object = 0)
{
    Request request;
    request.type = type;
    request.object = object;
    return request;
}

void reportDeviceListChange (Machine::Observer& observer)
{
    observer.audioPropertiesChanged (kAudioObjectSystemObject, { { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain } });
}

bool isDeviceList (ObjectId object, const PropertyAddress& address)
{
    return object == kAudioObjectSystemObject && address.selector == kAudioHardwarePropertyDevices;
}

bool isAbsenceReason (ObjectId object, const PropertyAddress& address)
{
    return object == kAudioObjectSystemObject && address.selector == kQuorHardwarePropertyAbsenceReason;
}

bool isFindings (ObjectId object, const PropertyAddress& address)
{
    return object == kAudioObjectSystemObject && address.selector == kQuorHardwarePropertyFindings;
}
} // namespace

// Gives nullptr when no subscription succeeds, so an object made here starts with a working event
// stream.
std::shared_ptr<RemoteMachine> RemoteMachine::connect (const std::string& socketPath, int quietLifetimeMs)
{
    auto events = subscribe (socketPath);
    return events.isValid() ? std::make_shared<RemoteMachine> (socketPath, std::move (events), quietLifetimeMs) : nullptr;
}

// Uses a connection for this one exchange, apart from the shared one, and so needs no
// RemoteMachine.
std::optional<Reply> RemoteMachine::request (const std::string& socketPath, const Request& request)
{
    const auto deadline = deadlineAfter (commandReplyDeadlineMs);
    const auto fd = connectToSocket (socketPath);
    return fd.isValid() ? exchange (fd.get(), request, deadline) : std::nullopt;
}

RemoteMachine::RemoteMachine (std::string socketPath, ScopedFd eventStream, int quietLifetimeMs) :
    path (std::move (socketPath)),
    quietLifetime (quietLifetimeMs),
    events (std::move (eventStream))
{
    // The event stream is already subscribed, so a device attached after this listing still
    // arrives as an event. The map is filled before the thread starts, and from then on only that
    // thread uses it.
    for (const auto& device : getUsbDevices())
        knownUsbDevices[device.busId] = device;

    link = std::thread ([this]
                        { followSimulator(); });
}

RemoteMachine::~RemoteMachine()
{
    {
        // Setting the flag under the lock keeps the wait in waitForSimulator from missing it
        // between its check and its sleep.
        const std::lock_guard<std::mutex> guard (linkLock);
        stopping = true;
    }

    linkWake.notify_all();
    link.join();
}

//==============================================================================
//==============================================================================
std::optional<Reply> RemoteMachine::call (const Request& request)
{
    // Held for the whole exchange, since replies carry no id and are matched to requests by order
    // alone. Other callers wait here for their turn.
    const std::lock_guard<std::mutex> guard (requestLock);

    // A simulator that left a call unanswered counts as gone until the link finds it answering,
    // so that no call waits for it again.
    if (! linked)
        return std::nullopt;

    auto reply = exchangeOnRequestConnection (request);

    if (! reply.has_value())
    {
        // Dropping the connection keeps a late reply from being taken for the answer to the next
        // request.
        requests.reset();
        // Also ends the loop in readEvents, which starts the loss report and the attempts to
        // reconnect.
        linked = false;
    }

    return reply;
}

std::optional<Reply> RemoteMachine::exchangeOnRequestConnection (const Request& request)
{
    const auto deadline = deadlineAfter (callDeadlineMs);
    const auto now = std::chrono::steady_clock::now();

    // The simulator closes connections that stay quiet too long, so an old one is replaced before
    // it can fail a call. With a lifetime of 20 s, a call 25 s after the last one connects afresh.
    if (now - lastRequest > quietLifetime)
        requests.reset();

    lastRequest = now;

    if (! requests.isValid())
        requests = connectToSocket (path, callDeadlineMs);

    return requests.isValid() ? exchange (requests.get(), request, deadline) : std::nullopt;
}

Status RemoteMachine::getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    auto request = requestOf (MessageType::getProperty, object);
    request.address = address;
    const auto reply = call (request);

    // Without a simulator the machine has no audio devices at all, and says why.
    if (! reply.has_value())
    {
        // These answers return success, so a program sees a machine with an empty device list and
        // a reason for it, not a broken one. Other properties belong to objects that no longer
        // exist.
        if (isAbsenceReason (object, address))
            value = std::string ("The simulator does not answer");
        else if (isFindings (object, address))
            value = std::string ("The simulator does not answer\tstart it: pelvano-hw serve\n");
        else if (isDeviceList (object, address))
            value = ObjectList {};
        else
            return kAudioHardwareBadObjectError;

        return kAudioHardwareNoError;
    }

    // A reply without a value leaves the caller's variable as it was; the status tells whether to
    // use it.
    if (reply->value.has_value())
        value = *reply->value;

    return reply->status;
}

Status RemoteMachine::setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value)
{
    auto request = requestOf (MessageType::setProperty, object);
    request.address = address;
    request.value = value;
    const auto reply = call (request);
    return reply.has_value() ? reply->status : kAudioHardwareBadObjectError;
}

Status RemoteMachine::watchAudioObject (ObjectId object)
{
    const auto reply = call (requestOf (MessageType::watchObject, object));
    return reply.has_value() ? reply->status : kAudioHardwareBadObjectError;
}

Status RemoteMachine::getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels)
{
    const auto reply = call (requestOf (MessageType::getOutputLevels, object));

    if (! reply.has_value())
        return kAudioHardwareBadObjectError;

    levels = reply->levels;
    return reply->status;
}

// An empty list can mean either an empty bus or a simulator that did not answer.
std::vector<UsbDevice> RemoteMachine::getUsbDevices()
{
    const auto reply = call (requestOf (MessageType::getUsbDevices));
    return reply.has_value() ? reply->usbDevices : std::vector<UsbDevice> {};
}

// Clients are counted in this process; the simulator is not told of them.
PowerClient RemoteMachine::registerPowerClient()
{
    return allowances.addClient();
}

void RemoteMachine::deregisterPowerClient (PowerClient client)
{
    allowances.removeClient (client);
}

void RemoteMachine::allowPowerChange (PowerClient client, std::intptr_t requestId)
{
    allowances.allow (client, requestId);
}

// The outcome is not returned, but a failed call still clears the linked flag and so sets off the
// reconnection.
void RemoteMachine::passAllowanceOn (std::intptr_t requestId)
{
    auto request = requestOf (MessageType::allowPowerChange);
    request.requestId = requestId;
    call (request);
}

void RemoteMachine::pause (unsigned int seconds)
{
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
}

//==============================================================================
void RemoteMachine::followSimulator()
{
    do
    {
        readEvents();

        if (isStopping())
            return;

        // Cleared before the lock is taken, so that calls queued behind a running one give up at
        // once when their turn comes.
        linked = false;

        {
            // Waits for a call in progress to finish, so its connection is not closed under it.
            const std::lock_guard<std::mutex> guard (requestLock);
            requests.reset();
        }

        events.reset();
        // Comes after the flag is cleared, so an observer that queries the machine in response
        // gets the empty device list.
        reportLoss();
    } while (waitForSimulator());
}

bool RemoteMachine::waitForSimulator()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (linkLock);

            // True means stopping; a timeout gives false and leads to the next attempt. The lock
            // is released before subscribing, so the destructor can set the flag in the meantime.
            if (linkWake.wait_for (guard, std::chrono::milliseconds (reconnectPeriodMs), [this]
                                   { return stopping; }))
                return false;
        }

        if (auto stream = subscribe (path); stream.isValid())
        {
            events = std::move (stream);
            // Must come before reportReturn, whose USB listing goes through call and would be
            // refused while the link counts as down.
            linked = true;
            reportReturn();
            return true;
        }
    }
}

bool RemoteMachine::isStopping()
{
    const std::lock_guard<std::mutex> guard (linkLock);
    return stopping;
}

void RemoteMachine::readEvents()
{
    const auto fd = events.get();

    while (linked && ! isStopping())
    {
        // The short wait lets the loop look at the linked and stopping flags about every 100 ms,
        // even when no events arrive.
        if (! waitUntilReadable (fd, stopCheckMs))
            continue;

        const auto frame = readFrame (fd, eventDeadlineMs);
        const auto event = frame.has_value() ? decodeEvent (*frame) : std::nullopt;

        // A closed stream, a frame cut off midway and an undecodable event are treated alike: the
        // stream is given up and a new one is sought.
        if (! event.has_value())
            return;

        deliver (*event);
    }
}

void RemoteMachine::deliver (const Event& event)
{
    switch (event.type)
    {
        case MessageType::audioPropertiesChanged:
            notify ([&event] (Observer& o)
                    { o.audioPropertiesChanged (event.object, event.addresses); });
            break;
        case MessageType::usbDeviceAttached:
            // Remembered so that reportLoss can later announce the removal of a device the
            // simulator can no longer report.
            knownUsbDevices[event.device.busId] = event.device;
            notify ([&event] (Observer& o)
                    { o.usbDeviceAttached (event.device); });
            break;
        case MessageType::usbDeviceDetached:
            knownUsbDevices.erase (event.device.busId);
            notify ([&event] (Observer& o)
                    { o.usbDeviceDetached (event.device); });
            break;
        case MessageType::powerMessageSent:
            deliverPowerMessage (event);
            break;
        default:
            break;
    }
}

void RemoteMachine::deliverPowerMessage (const Event& event)
{
    const auto requestId = (std::intptr_t) event.requestId;

    // Opened before the observers hear of it, because one of them may allow the change from within
    // its notification.
    if (waitsForAllowance (event.message))
        allowances.open (requestId);

    notify ([&event, requestId] (Observer& o)
            { o.powerMessageSent (event.message, requestId); });
}

// Open power requests are dropped first, as nobody is left to receive their allowance. The device
// map is emptied before the observers are told, so the next connection starts from a clean list.
void RemoteMachine::reportLoss()
{
    allowances.forgetRequests();

    // Whatever the simulator had is gone with it, as when a USB interface is pulled out.
    for (const auto& [busId, device] : std::exchange (knownUsbDevices, {}))
        notify ([&device = device] (Observer& o)
                { o.usbDeviceDetached (device); });

    notify (reportDeviceListChange);
}

// Runs on the link thread before it reads events again, so observers learn of the devices present
// now ahead of later changes.
void RemoteMachine::reportReturn()
{
    notify (reportDeviceListChange);

    for (const auto& device : getUsbDevices())
    {
        knownUsbDevices[device.busId] = device;
        notify ([&device] (Observer& o)
                { o.usbDeviceAttached (device); });
    }
}
} // namespace platform
