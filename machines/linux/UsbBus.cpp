/*
 * Keeps a list of USB devices from udev and tells a listener of arrivals and departures. The
 * constructor opens the monitor and starts a thread, which enumerates once, has the listener list
 * the sound cards, reports the devices found and then loops in run(), where handle() passes events
 * to arrive(), cardReady() and leave(). An audio device may first sit in waitingForCard and move
 * to devices when its card is ready; one lock guards both maps, keyed by sysfs path, and the id
 * counter. Listener calls are made with that lock released. Without a monitor the constructor
 * enumerates by itself and no thread runs.
 */
#include "machines/linux/UsbBus.h"

#include "machines/linux/MissingPieces.h"

#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace platform
{
namespace
{
std::optional<std::int32_t> readHexAttribute (udev_device& device, const char* name)
{
    const char* text = udev_device_get_sysattr_value (&device, name);

    if (text == nullptr)
        return std::nullopt;

    char* end = nullptr;
    // The text is read as hex without needing a prefix: "1d6b" gives 7531. Text that does not
    // start with a number leaves end at text and gives nothing, so it is not mistaken for an id of
    // 0.
    const auto value = std::strtol (text, &end, 16);
    return end != text ? std::optional<std::int32_t> ((std::int32_t) value) : std::nullopt;
}

UsbDevice readUsbDevice (udev_device& device)
{
    UsbDevice usb;
    usb.vendorId = readHexAttribute (device, "idVendor");
    usb.productId = readHexAttribute (device, "idProduct");

    if (const char* product = udev_device_get_sysattr_value (&device, "product"))
        usb.product = product;

    return usb;
}

// The usb subsystem also holds the interfaces of each device, which have another device type and
// are left out here.
bool isUsbDevice (udev_device& device)
{
    const char* subsystem = udev_device_get_subsystem (&device);
    const char* type = udev_device_get_devtype (&device);
    return subsystem != nullptr && type != nullptr && std::strcmp (subsystem, "usb") == 0 && std::strcmp (type, "usb_device") == 0;
}

// The sound subsystem also holds a card's control and PCM nodes: "card1" passes, "controlC1" and
// "pcmC1D0p" do not.
bool isSoundCard (udev_device& device)
{
    const char* subsystem = udev_device_get_subsystem (&device);
    const char* name = udev_device_get_sysname (&device);
    return subsystem != nullptr && name != nullptr && std::strcmp (subsystem, "sound") == 0 && std::strncmp (name, "card", 4) == 0;
}

/** udev names a device's interfaces as ":ccssPP:..." (class, subclass, protocol); class 01 is
    audio. Nothing when it does not say. */
std::optional<bool> hasAudioInterface (udev_device& device)
{
    const char* interfaces = udev_device_get_property_value (&device, "ID_USB_INTERFACES");

    if (interfaces == nullptr)
        return std::nullopt;

    // Only the class follows a colon directly, so ":010100:" matches while ":030101:" does not,
    // although its subclass is 01.
    return std::string (interfaces).find (":01") != std::string::npos;
}

bool isInitialised (udev_device& card)
{
    return udev_device_get_property_value (&card, "SOUND_INITIALIZED") != nullptr;
}

// Walks up from the card to the nearest USB device and gives its sysfs path, the same key the
// bus's maps use. A card that is not on USB gives nothing.
std::optional<std::string> usbParentOf (udev_device& card)
{
    // The parent belongs to the card and goes with it.
    auto* usb = udev_device_get_parent_with_subsystem_devtype (&card, "usb", "usb_device");
    return usb != nullptr ? std::optional<std::string> (udev_device_get_syspath (usb)) : std::nullopt;
}

/** The USB devices that have a usable sound card below them now. */
std::vector<std::string> devicesWithUsableCards (udev* context)
{
    std::vector<std::string> paths;
    auto* enumeration = udev_enumerate_new (context);

    if (enumeration == nullptr)
        return paths;

    udev_enumerate_add_match_subsystem (enumeration, "sound");
    udev_enumerate_scan_devices (enumeration);
    udev_list_entry* entry = nullptr;

    udev_list_entry_foreach (entry, udev_enumerate_get_list_entry (enumeration))
    {
        // The entry's name is a sysfs path; a device that went away since the scan gives null and
        // is skipped.
        if (auto* card = udev_device_new_from_syspath (context, udev_list_entry_get_name (entry)))
        {
            if (isSoundCard (*card) && isInitialised (*card))
                if (const auto parent = usbParentOf (*card))
                    paths.push_back (*parent);

            udev_device_unref (card);
        }
    }

    udev_enumerate_unref (enumeration);
    return paths;
}

udev_monitor* openMonitor (udev* context)
{
    // The "udev" source delivers events after udev's rules have run, so they carry properties such
    // as SOUND_INITIALIZED and ID_USB_INTERFACES; the kernel's own events would come without them.
    auto* monitor = udev_monitor_new_from_netlink (context, "udev");

    if (monitor == nullptr)
        return nullptr;

    if (udev_monitor_filter_add_match_subsystem_devtype (monitor, "usb", "usb_device") < 0 || udev_monitor_filter_add_match_subsystem_devtype (monitor, "sound", nullptr) < 0 || udev_monitor_enable_receiving (monitor) < 0)
    {
        udev_monitor_unref (monitor);
        return nullptr;
    }

    return monitor;
}
} // namespace

UsbBus::UsbBus (Listener& listenerToTell, MissingPieces& missing) :
    listener (listenerToTell),
    context (udev_new())
{
    if (context == nullptr)
    {
        missing.reportInTheWay ("no device manager (udev)", "the interface's arrival and removal are not seen");
        return;
    }

    // The monitor comes first, so that nothing arriving during the enumeration goes unseen.
    monitor = openMonitor (context);

    if (monitor == nullptr)
    {
        // Saved first, because the calls made by enumerate() may overwrite errno.
        const auto error = errno;
        list (enumerate());
        missing.reportInTheWay ("no device events from udev (" + std::string (std::strerror (error)) + ")", "the interface's arrival and removal are not seen");
        return;
    }

    // Started last, once the monitor it polls is open.
    thread = std::thread ([this]
                          {
                              reportFirstDevices();
                              run(); });
}

UsbBus::~UsbBus()
{
    // The order matters: the signal wakes the thread out of poll(), the join waits until it no
    // longer uses the monitor, and only then are the monitor and the context released.
    stopSignal.raise();

    if (thread.joinable())
        thread.join();

    if (monitor != nullptr)
        udev_monitor_unref (monitor);

    if (context != nullptr)
        udev_unref (context);
}

// Returns copies made under the lock, in order of sysfs path. Devices still waiting for their card
// are left out.
std::vector<UsbDevice> UsbBus::getDevices()
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<UsbDevice> list;

    for (const auto& entry : devices)
        list.push_back (entry.second);

    return list;
}

std::map<std::string, UsbDevice> UsbBus::enumerate()
{
    std::map<std::string, UsbDevice> usableDevices;
    auto* enumeration = udev_enumerate_new (context);

    if (enumeration == nullptr)
        return usableDevices;

    // The cards are read before the devices. One that becomes usable after this look leaves its
    // device waiting, and the card's event, already queued in the monitor, brings the device out
    // later.
    const auto usable = devicesWithUsableCards (context);
    udev_enumerate_add_match_subsystem (enumeration, "usb");
    udev_enumerate_add_match_property (enumeration, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices (enumeration);

    udev_list_entry* entry = nullptr;

    udev_list_entry_foreach (entry, udev_enumerate_get_list_entry (enumeration))
    {
        if (auto* device = udev_device_new_from_syspath (context, udev_list_entry_get_name (entry)))
        {
            const std::lock_guard<std::mutex> guard (lock);
            const std::string path = udev_device_get_syspath (device);
            auto usb = readUsbDevice (*device);
            usb.busId = nextBusId++;
            // An unknown answer does not equal true, so a device whose interfaces udev does not
            // name counts as usable at once. The bus id is given either way, and a waiting device
            // keeps it when its card comes.
            const auto waits = hasAudioInterface (*device) == true && std::find (usable.begin(), usable.end(), path) == usable.end();
            (waits ? waitingForCard : usableDevices)[path] = usb;
            udev_device_unref (device);
        }
    }

    udev_enumerate_unref (enumeration);
    return usableDevices;
}

void UsbBus::list (const std::map<std::string, UsbDevice>& found)
{
    const std::lock_guard<std::mutex> guard (lock);
    devices.insert (found.begin(), found.end());
}

void UsbBus::reportFirstDevices()
{
    // udev's events meanwhile wait in the monitor, to be handled in order once these are listed.
    const auto found = enumerate();
    listener.listSoundCards();

    // The destructor may already be waiting in its join, so the reports are skipped. The signal
    // stays raised, and run() then returns at its first poll.
    if (isStopping())
        return;

    list (found);

    for (const auto& entry : found)
        listener.usbDeviceArrived (entry.second);
}

bool UsbBus::isStopping() const
{
    // A timeout of 0 only looks at the signal, without waiting and without clearing it.
    pollfd descriptor { stopSignal.getDescriptor(), POLLIN, 0 };
    return ::poll (&descriptor, 1, 0) > 0;
}

void UsbBus::run()
{
    pollfd descriptors[] { { udev_monitor_get_fd (monitor), POLLIN, 0 }, { stopSignal.getDescriptor(), POLLIN, 0 } };

    for (;;)
    {
        if (::poll (descriptors, 2, -1) < 0 && errno != EINTR)
            return;

        // Checked before the monitor, so a stop takes precedence over events still queued.
        if (descriptors[1].revents != 0)
            return;

        if ((descriptors[0].revents & POLLIN) == 0)
            continue;

        if (auto* device = udev_monitor_receive_device (monitor))
        {
            handle (*device);
            udev_device_unref (device);
        }
    }
}

void UsbBus::handle (udev_device& device)
{
    const char* action = udev_device_get_action (&device);

    if (action == nullptr)
        return;

    const auto added = std::strcmp (action, "add") == 0;
    const auto removed = std::strcmp (action, "remove") == 0;
    const auto changed = std::strcmp (action, "change") == 0;

    if (isSoundCard (device))
    {
        // Told before cardReady(), so the listener hears of the card's change before the arrival
        // of the device that depends on it.
        if (added || removed || changed)
            listener.soundCardsChanged();

        if ((added || changed) && isInitialised (device))
            cardReady (device);
    }
    else if (isUsbDevice (device))
    {
        if (added)
            arrive (device);
        else if (removed)
            leave (udev_device_get_syspath (&device));
    }
}

// Records a plugged-in device and reports it, unless it has an audio interface and must wait for
// cardReady(). Since leave() forgets the path, a device plugged in again at the same port gets a
// new id: 1 at first, 2 after replugging.
void UsbBus::arrive (udev_device& device)
{
    auto usb = readUsbDevice (device);

    {
        const std::lock_guard<std::mutex> guard (lock);
        const std::string path = udev_device_get_syspath (&device);

        // A device that is known already (seen by the enumeration as well) keeps its identity.
        if (devices.count (path) != 0 || waitingForCard.count (path) != 0)
            return;

        usb.busId = nextBusId++;

        if (hasAudioInterface (device) == true)
        {
            waitingForCard[path] = usb;
            return;
        }

        devices[path] = usb;
    }

    // Outside the lock, which is not recursive: a listener that calls getDevices() from its report
    // would otherwise deadlock.
    listener.usbDeviceArrived (usb);
}

// Moves the card's USB device from waiting to listed and reports it. A card may send several
// changes; after the first usable one nothing is waiting under that path, so the device is not
// reported twice.
void UsbBus::cardReady (udev_device& card)
{
    const auto parent = usbParentOf (card);
    UsbDevice usb;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto waiting = parent.has_value() ? waitingForCard.find (*parent) : waitingForCard.end();

        if (waiting == waitingForCard.end())
            return;

        usb = waiting->second;
        devices[waiting->first] = usb;
        waitingForCard.erase (waiting);
    }

    listener.usbDeviceArrived (usb);
}

void UsbBus::leave (const std::string& path)
{
    UsbDevice usb;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // A device that never became usable was never reported.
        waitingForCard.erase (path);
        const auto found = devices.find (path);

        if (found == devices.end())
            return;

        // Copied before the erase, since the report below needs the device after its entry is
        // gone.
        usb = found->second;
        devices.erase (found);
    }

    listener.usbDeviceLeft (usb);
}
} // namespace platform
