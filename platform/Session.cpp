#include "platform/Session.h"

namespace platform
{
namespace
{
constexpr io_connect_t rootPowerConnection = 0x2a03;
constexpr io_service_t rootPowerDomain = 0x2a07;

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
    audioNotifier.stop();
    levelPoller.stop();

    for (auto& manager : hidManagersSnapshot())
        manager->detach();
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

    const std::lock_guard<std::mutex> guard (lock);
    powerRegistrations.push_back ({ std::move (newPort), callback, refcon });
    return rootPowerConnection;
}

IONotificationPortRef Session::createNotificationPort()
{
    auto* port = new OpaqueIONotificationPort();

    const std::lock_guard<std::mutex> guard (lock);
    notificationPorts.emplace_back (port);
    return port;
}

bool Session::isPowerConnection (io_connect_t connection) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return connection == rootPowerConnection && ! powerRegistrations.empty();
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

void Session::powerMessageSent (PowerMessage message, std::intptr_t requestId)
{
    std::vector<PowerRegistration> registrations;

    {
        const std::lock_guard<std::mutex> guard (lock);
        registrations = powerRegistrations;
    }

    for (const auto& registration : registrations)
    {
        registration.port->source.perform ([registration, message, requestId, stillLive = live]
                                           {
                                               if (*stillLive)
                                                   registration.callback (registration.refcon, rootPowerDomain, messageCodeOf (message), (void*) requestId); });
    }
}
} // namespace platform
