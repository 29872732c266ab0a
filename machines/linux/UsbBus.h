#pragma once

#include "machines/linux/MissingPieces.h"
#include "machines/linux/WakeSignal.h"
#include "platform/Machine.h"

#include <map>
#include <mutex>
#include <thread>

struct udev;
struct udev_device;
struct udev_monitor;

namespace platform
{
/** The USB devices as udev lists them (subsystem usb, device type usb_device), and their
    arrivals and removals as its monitor reports them, on a thread of this object. The sound
    cards' arrivals, removals and changes come through the same monitor.

    A USB audio device is usable only once its sound card is: the kernel makes the card after
    the device, and udev tells with a `change` of the card that carries SOUND_INITIALIZED. Such
    a device is listed and reported from then on, so that whoever binds it finds its card at the
    first look. A device whose interfaces udev does not name is reported as it comes.

    With udev's events the bus is read on its thread, not by its maker: the devices there at the
    start are listed and reported as arrivals once the listener has listed the sound cards, as
    though they were plugged in then. */
class UsbBus final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void usbDeviceArrived (const UsbDevice& device) = 0;

        /** The device as it was read at its arrival: its files are gone by now. */
        virtual void usbDeviceLeft (const UsbDevice& device) = 0;

        virtual void soundCardsChanged() = 0;

        /** The first listing of the sound cards, on the bus's thread before any device is
            reported: a device reported afterwards finds its card listed. */
        virtual void listSoundCards() = 0;
    };

    UsbBus (Listener& listenerToTell, MissingPieces& missing);
    ~UsbBus();

    UsbBus (const UsbBus&) = delete;
    UsbBus& operator= (const UsbBus&) = delete;

    std::vector<UsbDevice> getDevices();

    /** True when udev's events arrive: the sound cards' changes are then told as they happen. */
    bool isWatching() const { return monitor != nullptr; }

private:
    /** The devices there now that are usable; those waiting for their card are kept aside. */
    std::map<std::string, UsbDevice> enumerate();
    void list (const std::map<std::string, UsbDevice>& found);
    void reportFirstDevices();
    bool isStopping() const;
    void run();
    void handle (udev_device& device);
    void arrive (udev_device& device);
    void cardReady (udev_device& card);
    void leave (const std::string& path);

    Listener& listener;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;

    std::mutex lock;
    std::map<std::string, UsbDevice> devices;        // by sysfs path
    std::map<std::string, UsbDevice> waitingForCard; // audio devices whose card is not usable yet
    std::uint64_t nextBusId = 1;

    WakeSignal stopSignal;
    std::thread thread;
};
} // namespace platform
