#include "platform/Session.h"

#include <atomic>

namespace platform
{
namespace
{
constexpr io_service_t rootPowerDomain = 0x2a07;

/** Connections are odd and their notifier objects the even number above, unique in the process,
    so that a connection kept from an earlier session never passes for one of a later session. */
io_connect_t makePowerConnection()
{
    static std::atomic<io_connect_t> next { 0x2a03 };
    return next.fetch_add (2);
}

natural_t messageCodeOf (PowerMessage message)
{
    switch (message)
    {
        case PowerMessage::canSystemSleep:
            return kIOMessageCanSystemSleep;
        case PowerMessage::systemWillSleep:
            return kIOMessageSystemWillSleep;
        case PowerMessage::systemWillPowerOn:
            return kIOMessageSystemWillPowerOn;
        case PowerMessage::systemHasPoweredOn:
            return kIOMessageSystemHasPoweredOn;
    }

    return 0;
}
} // namespace

Session::Session (std::shared_ptr<Machine> machineToUse) :
    machine (std::move (machineToUse))
{
    machine->addObserver (*this);
}

Session::~Session()
{
    shutDown();
}

void Session::shutDown()
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! observing)
            return;

        observing = false;
    }

    machine->removeObserver (*this);
    *live = false;

    // Before the notifier's stop turns the message loop: HID reports still queued there would
    // otherwise reach the program after it let the machine go.
    for (auto& manager : hidManagersSnapshot())
        manager->detach();

    delayedWork.stop();
    audioNotifier.stop();
    levelPoller.stop();

    // A program that ends holds no power change up any more.
    for (const auto& registration : powerRegistrationsSnapshot())
        machine->deregisterPowerClient (registration.client);
}

IOHIDManagerRef Session::createHidManager()
{
    auto* manager = new OpaqueIOHIDManager (machine);

    // A manager is never closed or given back, so the session owns it and lends it out.
    const std::lock_guard<std::mutex> guard (lock);
    hidManagers.emplace_back (manager);
    return manager;
}

io_connect_t Session::registerForSystemPower (IOServiceInterestCallback callback, void* refcon, IONotificationPortRef& port)
{
    if (callback == nullptr)
        return MACH_PORT_NULL;

    Owned<OpaqueIONotificationPort> newPort (new OpaqueIONotificationPort());
    port = newPort.get();
    const auto connection = makePowerConnection();
    const auto client = machine->registerPowerClient();

    const std::lock_guard<std::mutex> guard (lock);
    powerRegistrations.push_back ({ std::move (newPort), callback, refcon, connection, client });
    return connection;
}

IONotificationPortRef Session::createNotificationPort()
{
    auto* port = new OpaqueIONotificationPort();

    const std::lock_guard<std::mutex> guard (lock);
    notificationPorts.emplace_back (port);
    return port;
}

bool Session::allowPowerChange (io_connect_t connection, std::intptr_t requestId)
{
    for (const auto& registration : powerRegistrationsSnapshot())
    {
        if (registration.connection == connection)
        {
            machine->allowPowerChange (registration.client, requestId);
            return true;
        }
    }

    return false;
}

std::vector<Owned<OpaqueIOHIDManager>> Session::hidManagersSnapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return hidManagers;
}

//==============================================================================
void Session::audioPropertiesChanged (ObjectId object, const std::vector<PropertyAddress>& addresses)
{
    audioNotifier.post (object, addresses);
}

void Session::usbDeviceAttached (const UsbDevice& device)
{
    for (auto& manager : hidManagersSnapshot())
        manager->deviceAttached (device);
}

void Session::usbDeviceDetached (const UsbDevice& device)
{
    for (auto& manager : hidManagersSnapshot())
        manager->deviceDetached (device);
}

std::vector<Session::PowerRegistration> Session::powerRegistrationsSnapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return powerRegistrations;
}

void Session::powerMessageSent (PowerMessage message, std::intptr_t requestId)
{
    for (const auto& registration : powerRegistrationsSnapshot())
    {
        registration.port->source.perform ([registration, message, requestId, stillLive = live]
                                           {
                                               if (*stillLive)
                                                   registration.callback (registration.refcon, rootPowerDomain, messageCodeOf (message), (void*) requestId); });
    }
}
} // namespace platform
