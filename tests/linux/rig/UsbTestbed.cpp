/*
 * Simulates USB devices and sound cards coming and going, with umockdev's mock sysfs, its uevents
 * and files under the testbed's own /proc/asound. A card is plugged in two stages, first its
 * devices and then the change event that marks it initialised, so a caller can act in between. The
 * Plugged records keep the sysfs paths that the later stages and the removal need. Programs see
 * all this only with the preload library, which runUnderPreload() and getEnvironment() provide.
 */
#include "UsbTestbed.h"

#include <umockdev.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

UsbTestbed::UsbTestbed() :
    testbed (umockdev_testbed_new())
{
    // The testbed's default ioctl handler takes every open of a /dev file, and the preload keeps
    // a slot for each one that fails: ALSA's search for kernel cards fills them within a few
    // listings. Nothing here needs ioctls emulated.
    gchar* root = umockdev_testbed_get_root_dir (testbed);
    ::unlink ((std::string (root) + "/ioctl/_default").c_str());
    g_free (root);
}

UsbTestbed::~UsbTestbed()
{
    g_object_unref (testbed);
}

bool UsbTestbed::isInMockEnvironment()
{
    return umockdev_in_mock_environment();
}

// The dynamic loader reads LD_PRELOAD only at program start, so the process replaces itself with a
// fresh run of the same executable. Finding the library already named there ends the second run's
// call and prevents an endless restart. execv() returns only if it fails, and the caller then goes
// on without the preload.
void UsbTestbed::runUnderPreload (char** argv)
{
    const char* preload = std::getenv ("LD_PRELOAD");

    if (preload != nullptr && std::string (preload).find ("libumockdev-preload") != std::string::npos)
        return;

    ::setenv ("LD_PRELOAD", "libumockdev-preload.so.0", 1);
    const char* asan = std::getenv ("ASAN_OPTIONS");
    // AddressSanitizer otherwise stops a program in which another library is loaded ahead of its
    // runtime. Options already set are kept in front.
    const auto options = std::string (asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv ("ASAN_OPTIONS", options.c_str(), 1);
    ::execv ("/proc/self/exe", argv);
}

std::map<std::string, std::string> UsbTestbed::getEnvironment() const
{
    gchar* root = umockdev_testbed_get_root_dir (testbed);
    std::map<std::string, std::string> environment { { "UMOCKDEV_DIR", root }, { "LD_PRELOAD", "libumockdev-preload.so.0" } };
    g_free (root);
    return environment;
}

void UsbTestbed::plugPelvano (int cardIndex)
{
    plugPelvanoBeforeItsCard (cardIndex);
    makeCardUsable();
}

void UsbTestbed::plugPelvanoBeforeItsCard (int cardIndex)
{
    addPelvano ("1-1", cardIndex, pelvano);
}

void UsbTestbed::makeCardUsable()
{
    announceUsable (pelvano);
}

void UsbTestbed::unplugPelvano()
{
    remove (pelvano);
}

void UsbTestbed::plugTwinPelvano (int cardIndex)
{
    // A port of its own lets the twin be plugged beside the first device; it needs its own
    // cardIndex too, as that names the card.
    addPelvano ("1-3", cardIndex, twin);
    announceUsable (twin);
}

void UsbTestbed::unplugTwinPelvano()
{
    remove (twin);
}

void UsbTestbed::addPelvano (const char* port, int cardIndex, Plugged& plugged)
{
    // Adding a device also sends its "add" event. The interfaces as udev's usb_id names them:
    // audio control and audio streaming (class 01), and the HID interface (class 03).
    gchar* usb = umockdev_testbed_add_device (testbed, "usb", port, nullptr,
                                              "idVendor", "2f1a", "idProduct", "0108", "product", "Pelvano", "manufacturer", "Quor Sound Systems", nullptr,
                                              "DEVTYPE", "usb_device", "ID_USB_INTERFACES", ":010100:010200:030000:", nullptr);
    plugged.usbPath = usb;

    const auto cardName = "card" + std::to_string (cardIndex);
    // With the USB device as parent, a search upwards from the card finds its vendor and product.
    // Index 7 gives "card7" with the number 7.
    gchar* card = umockdev_testbed_add_device (testbed, "sound", cardName.c_str(), usb, "number", std::to_string (cardIndex).c_str(), nullptr, nullptr);
    plugged.cardPath = card;

    g_free (card);
    g_free (usb);
}

void UsbTestbed::announceUsable (const Plugged& plugged)
{
    // The property is set before the event, so whoever reacts to the change already finds it.
    umockdev_testbed_set_property (testbed, plugged.cardPath.c_str(), "SOUND_INITIALIZED", "1");
    umockdev_testbed_uevent (testbed, plugged.cardPath.c_str(), "change");
}

void UsbTestbed::remove (Plugged& plugged)
{
    // The card goes before its USB parent, and each event is sent while its device still exists.
    for (const auto* path : { &plugged.cardPath, &plugged.usbPath })
    {
        umockdev_testbed_uevent (testbed, path->c_str(), "remove");
        umockdev_testbed_remove_device (testbed, path->c_str());
    }

    plugged = {};
}

void UsbTestbed::plugOtherDevice()
{
    gchar* usb = umockdev_testbed_add_device (testbed, "usb", "1-2", nullptr,
                                              "idVendor", "046d", "idProduct", "c52b", "product", "Receiver", nullptr,
                                              "DEVTYPE", "usb_device", nullptr);
    g_free (usb);
}

void UsbTestbed::writeStreamFile (int cardIndex, const std::string& text)
{
    gchar* root = umockdev_testbed_get_root_dir (testbed);
    const auto folder = std::string (root) + "/proc/asound/card" + std::to_string (cardIndex);
    g_free (root);

    g_mkdir_with_parents (folder.c_str(), 0755);
    // Opening the stream truncates the file, so a second call replaces the text.
    std::ofstream (folder + "/stream0") << text;
}

void UsbTestbed::showRunningStream (int cardIndex, int rate)
{
    gchar* root = umockdev_testbed_get_root_dir (testbed);
    const auto folder = std::string (root) + "/proc/asound/card" + std::to_string (cardIndex) + "/pcm0p/sub0";
    g_free (root);

    g_mkdir_with_parents (folder.c_str(), 0755);
    // A rate of 48000 is written as "rate: 48000 (48000/1)", the form ALSA's own hw_params file
    // has.
    std::ofstream (folder + "/hw_params") << "access: MMAP_INTERLEAVED\nformat: S32_LE\nsubformat: STD\nchannels: 8\nrate: " << rate << " (" << rate << "/1)\nperiod_size: 1024\nbuffer_size: 4096\n";
}
