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

// The simulator drops connections that stay quiet for long; one quiet for this long is renewed.
constexpr auto requestConnectionLifetime = std::chrono::seconds (20);

std::optional<Reply> exchange (int fd, const Request& request)
{
    if (! writeFrame (fd, encode (request)))
        return std::nullopt;

    const auto frame = readFrame (fd, RemoteMachine::replyDeadlineMs);
    return frame.has_value() ? decodeReply (*frame) : std::nullopt;
}

ScopedFd subscribe (const std::string& path)
{
    auto fd = connectToSocket (path);
    Request request;
    request.type = MessageType::subscribe;

    if (fd.isValid() && ! exchange (fd.get(), request).has_value())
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
} // namespace

std::shared_ptr<RemoteMachine> RemoteMachine::connect (const std::string& socketPath)
{
    auto events = subscribe (socketPath);
    return events.isValid() ? std::make_shared<RemoteMachine> (socketPath, std::move (events)) : nullptr;
}

std::optional<Reply> RemoteMachine::request (const std::string& socketPath, const Request& request)
{
    const auto fd = connectToSocket (socketPath);
    return fd.isValid() ? exchange (fd.get(), request) : std::nullopt;
}

RemoteMachine::RemoteMachine (std::string socketPath, ScopedFd eventStream) :
    path (std::move (socketPath)),
    events (std::move (eventStream))
{
    for (const auto& device : getUsbDevices())
        knownUsbDevices[device.busId] = device;

    link = std::thread ([this]
                        { followSimulator(); });
}

RemoteMachine::~RemoteMachine()
{
    {
        const std::lock_guard<std::mutex> guard (linkLock);
        stopping = true;
    }

    linkWake.notify_all();
    link.join();
}

//==============================================================================
void RemoteMachine::addObserver (Observer& observer)
{
    observers.add (observer);
}

void RemoteMachine::removeObserver (Observer& observer)
{
    observers.remove (observer);
}

void RemoteMachine::notify (const MachineObservers::Notification& notification)
{
    observers.notify ({ notification });
}

//==============================================================================
std::optional<Reply> RemoteMachine::call (const Request& request)
{
    const std::lock_guard<std::mutex> guard (requestLock);
    const auto now = std::chrono::steady_clock::now();

    if (now - lastRequest > requestConnectionLifetime)
        requests.reset();

    lastRequest = now;

    if (! requests.isValid())
        requests = connectToSocket (path);

    auto reply = requests.isValid() ? exchange (requests.get(), request) : std::nullopt;

    if (! reply.has_value())
        requests.reset();

    return reply;
}

Status RemoteMachine::getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    auto request = requestOf (MessageType::getProperty, object);
    request.address = address;
    const auto reply = call (request);

    // Without a simulator the machine has no audio devices at all.
    if (! reply.has_value())
    {
        if (! isDeviceList (object, address))
            return kAudioHardwareBadObjectError;

        value = ObjectList {};
        return kAudioHardwareNoError;
    }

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

std::vector<UsbDevice> RemoteMachine::getUsbDevices()
{
    const auto reply = call (requestOf (MessageType::getUsbDevices));
    return reply.has_value() ? reply->usbDevices : std::vector<UsbDevice> {};
}

void RemoteMachine::allowPowerChange (std::intptr_t requestId)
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
    std::unique_lock<std::mutex> guard (linkLock);

    while (! stopping)
    {
        if (events.isValid())
        {
            guard.unlock();
            readEvents();
            guard.lock();

            if (! stopping)
            {
                events.reset();
                guard.unlock();
                reportLoss();
                guard.lock();
            }

            continue;
        }

        linkWake.wait_for (guard, std::chrono::milliseconds (reconnectPeriodMs), [this]
                           { return stopping; });

        if (stopping)
            break;

        guard.unlock();
        auto stream = subscribe (path);

        if (stream.isValid())
        {
            reportReturn();
            guard.lock();
            events = std::move (stream);
        }
        else
        {
            guard.lock();
        }
    }
}

void RemoteMachine::readEvents()
{
    const auto fd = events.get();

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (linkLock);

            if (stopping)
                return;
        }

        if (! waitUntilReadable (fd, stopCheckMs))
            continue;

        const auto frame = readFrame (fd, eventDeadlineMs);
        const auto event = frame.has_value() ? decodeEvent (*frame) : std::nullopt;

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
            notify ([&event] (Observer& o)
                    { o.powerMessageSent (event.message, (std::intptr_t) event.requestId); });
            break;
        default:
            break;
    }
}

void RemoteMachine::reportLoss()
{
    // Whatever the simulator had is gone with it, as when a USB interface is pulled out.
    for (const auto& [busId, device] : std::exchange (knownUsbDevices, {}))
        notify ([&device = device] (Observer& o)
                { o.usbDeviceDetached (device); });

    notify (reportDeviceListChange);
}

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
