#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform
{
/*  The one interface behind the platform calls: the machine the program runs on, that is its
    audio hardware, its USB bus and its power state. Only plain values cross it, in both
    directions, so that it can be served from another process as well as from this one.
*/

using ObjectId = std::uint32_t;
using Status = std::int32_t;

struct PropertyAddress
{
    std::uint32_t selector = 0, scope = 0, element = 0;

    bool operator== (const PropertyAddress& other) const
    {
        return selector == other.selector && scope == other.scope && element == other.element;
    }
};

struct ObjectList
{
    std::vector<ObjectId> ids;
};

/** Channels of each stream in one direction; no entries means no streams that way. */
struct StreamConfiguration
{
    std::vector<std::uint32_t> channelsPerStream;
};

struct StreamFormat
{
    double sampleRate = 0.0;
    std::uint32_t formatId = 0, formatFlags = 0, bytesPerPacket = 0, framesPerPacket = 0,
                  bytesPerFrame = 0, channelsPerFrame = 0, bitsPerChannel = 0;
};

/** A property's value: a list of objects, a string, a 64-bit or 32-bit float, a 32-bit unsigned
    integer, a stream configuration or a stream format. */
using PropertyValue = std::variant<ObjectList, std::string, double, float, std::uint32_t, StreamConfiguration, StreamFormat>;

/** A device on the USB bus as its HID interface describes itself; any property may be absent. */
struct UsbDevice
{
    std::uint64_t busId = 0;
    std::optional<std::int32_t> vendorId, productId;
    std::optional<std::string> product;
};

/** The power-management messages a machine sends. The argument names the request that a
    Will-Sleep or Can-Sleep message waits to have allowed. */
enum class PowerMessage
{
    canSystemSleep,
    systemWillSleep,
    systemWillPowerOn,
    systemHasPoweredOn
};

inline bool waitsForAllowance (PowerMessage message)
{
    return message == PowerMessage::canSystemSleep || message == PowerMessage::systemWillSleep;
}

/** A program's registration for power messages. */
using PowerClient = std::uint32_t;

//==============================================================================
class Machine
{
public:
    /** Told of every change the machine goes through, on a thread of the machine's choosing.

        A machine calls its observers holding the lock of its observer list and no other lock
        of its own. So an observer may call every other function of the machine from inside a
        call, but not addObserver or removeObserver; and once removeObserver has returned, the
        observer is never called again (removeObserver waits for a call in progress). */
    class Observer
    {
    public:
        virtual ~Observer() = default;

        virtual void audioPropertiesChanged (ObjectId object, const std::vector<PropertyAddress>& addresses) = 0;
        virtual void usbDeviceAttached (const UsbDevice& device) = 0;
        virtual void usbDeviceDetached (const UsbDevice& device) = 0;
        virtual void powerMessageSent (PowerMessage message, std::intptr_t requestId) = 0;
    };

    virtual ~Machine() = default;

    virtual void addObserver (Observer& observer) = 0;
    virtual void removeObserver (Observer& observer) = 0;

    //==============================================================================
    /** Reads a property; the status is 0 or the audio hardware's error code. */
    virtual Status getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value) = 0;

    /** Writes a property. The value must be of the type the property reads as. A write that
        changes nothing succeeds and reports nothing. */
    virtual Status setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value) = 0;

    /** Asks for the object's changes to be reported; the status says whether it will be. */
    virtual Status watchAudioObject (ObjectId object) = 0;

    /** What each output channel of the device plays now, after its volume and mute, as a level
        meter's raw byte: the peak of the last 60 ms, linear, 0 for silence and 123 for full scale. */
    virtual Status getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels) = 0;

    //==============================================================================
    virtual std::vector<UsbDevice> getUsbDevices() = 0;

    //==============================================================================
    /** A power change that waits for allowance waits for every client registered when its
        message went out, until each has allowed it or has been deregistered, or until the
        machine's time limit (the system's 30 s) has passed. */
    virtual PowerClient registerPowerClient() = 0;
    virtual void deregisterPowerClient (PowerClient client) = 0;

    /** This client lets the power change that a message with this request id announced go ahead. */
    virtual void allowPowerChange (PowerClient client, std::intptr_t requestId) = 0;

    /** Waits this many of the machine's seconds (a program's sleep). */
    virtual void pause (unsigned int seconds) = 0;
};
} // namespace platform
