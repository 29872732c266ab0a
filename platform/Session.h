#pragma once

#include "platform/AudioNotifier.h"
#include "platform/DelayedWork.h"
#include "platform/IOKitObjects.h"
#include "platform/LevelPoller.h"
#include "platform/Machine.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform
{
/** What the platform holds for one machine: the audio listeners, the HID managers, the power
    registrations and the work waiting for the machine's clock, all fed by the machine. A machine
    that is replaced takes its registrations with it, as a program's end does on the real system.
*/
class Session final : private Machine::Observer
{
public:
    explicit Session (std::shared_ptr<Machine> machineToUse);
    ~Session() override;

    Machine& getMachine() const { return *machine; }
    const std::shared_ptr<Machine>& getMachinePointer() const { return machine; }

    AudioNotifier& getAudioNotifier() { return audioNotifier; }
    LevelPoller& getLevelPoller() { return levelPoller; }
    DelayedWork& getDelayedWork() { return delayedWork; }

    /** Objects a program never gives back belong to the session and end with it; the caller
        gets them on loan. */
    IOHIDManagerRef createHidManager();
    IONotificationPortRef createNotificationPort();

    /** Each registration is a power client of the machine, reached through a connection of its own. */
    io_connect_t registerForSystemPower (IOServiceInterestCallback callback, void* refcon, IONotificationPortRef& port);

    /** Passes the registration's allowance on; false when the connection is none of this session's. */
    bool allowPowerChange (io_connect_t connection, std::intptr_t requestId);

    /** Stops every delivery; the session answers calls afterwards but reports nothing. */
    void shutDown();

private:
    struct PowerRegistration
    {
        Owned<OpaqueIONotificationPort> port;
        IOServiceInterestCallback callback;
        void* refcon;
        io_connect_t connection;
        PowerClient client;
    };

    void audioPropertiesChanged (ObjectId object, const std::vector<PropertyAddress>& addresses) override;
    void usbDeviceAttached (const UsbDevice& device) override;
    void usbDeviceDetached (const UsbDevice& device) override;
    void powerMessageSent (PowerMessage message, std::intptr_t requestId) override;

    std::vector<Owned<OpaqueIOHIDManager>> hidManagersSnapshot() const;
    std::vector<PowerRegistration> powerRegistrationsSnapshot() const;

    const std::shared_ptr<Machine> machine;
    AudioNotifier audioNotifier;
    LevelPoller levelPoller { *machine };
    DelayedWork delayedWork { *machine };

    mutable std::mutex lock;
    std::vector<Owned<OpaqueIOHIDManager>> hidManagers;
    std::vector<Owned<OpaqueIONotificationPort>> notificationPorts;
    std::vector<PowerRegistration> powerRegistrations;
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>> (true);
    bool observing = true;
};

/** The session of the machine in use. */
std::shared_ptr<Session> currentSession();
} // namespace platform
