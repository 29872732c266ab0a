#pragma once

#include <map>
#include <string>

struct _UMockdevTestbed;

/** The USB side of the rig: a umockdev testbed that libudev reads in place of /sys, in this
    process and in the programs started with its environment. The process must run under
    umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0), which the tests' CMake sets. */
class UsbTestbed final
{
public:
    UsbTestbed();
    ~UsbTestbed();

    UsbTestbed (const UsbTestbed&) = delete;
    UsbTestbed& operator= (const UsbTestbed&) = delete;

    /** False when this process does not run under the preload: the testbed is not seen then. */
    static bool isInMockEnvironment();

    /** A program started without the preload starts itself again with it (returning only when it
        runs under it already, or could not start again). Under AddressSanitizer the preload comes
        before the sanitizer's runtime, which the sanitizer must be told to accept. */
    static void runUnderPreload (char** argv);

    /** What a program needs in its environment to see the testbed. */
    std::map<std::string, std::string> getEnvironment() const;

    /** The Pelvano arrives on the bus, with its sound card of that ALSA index below it, usable. */
    void plugPelvano (int cardIndex);

    /** The Pelvano arrives as the kernel makes it: the USB device (naming its audio interfaces),
        then its sound card, which is not usable until makeCardUsable. */
    void plugPelvanoBeforeItsCard (int cardIndex);

    /** udev tells that the card is usable: a `change` carrying SOUND_INITIALIZED. */
    void makeCardUsable();

    /** The Pelvano leaves: its sound card first, then the USB device, as the kernel reports it. */
    void unplugPelvano();

    /** A second Pelvano arrives on another port, with its sound card of that ALSA index, usable;
        and leaves as the first does. */
    void plugTwinPelvano (int cardIndex);
    void unplugTwinPelvano();

    /** Another USB device arrives: one that is not an audio interface. */
    void plugOtherDevice();

    /** The kernel shows a stream of the card running at this rate, as its /proc files do. */
    void showRunningStream (int cardIndex, int rate);

    /** The kernel's USB-audio driver describes the card's streams in this text (stream0). */
    void writeStreamFile (int cardIndex, const std::string& text);

private:
    struct Plugged
    {
        std::string usbPath, cardPath;
    };

    void addPelvano (const char* port, int cardIndex, Plugged& plugged);
    void announceUsable (const Plugged& plugged);
    void remove (Plugged& plugged);

    _UMockdevTestbed* testbed = nullptr;
    Plugged pelvano, twin;
};
