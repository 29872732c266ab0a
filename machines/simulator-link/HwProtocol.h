#pragma once

#include "machines/simulated/SimulatedSignal.h"
#include "platform/Machine.h"

#include <optional>
#include <string>
#include <vector>

namespace platform
{
/*  The messages between the panel's platform layer (or the pelvano-hw command) and the simulator
    process. Each message is one frame; its first byte is its type. Numbers are little-endian,
    strings and lists carry a 32-bit count and are bounded. Anything that does not decode to
    exactly one whole message is refused.
*/
enum class MessageType : std::uint8_t
{
    // Requests, each answered by one reply.
    getProperty = 1,
    setProperty,
    watchObject,
    getUsbDevices,
    allowPowerChange,
    getOutputLevels,
    control,

    /** Turns the connection into a stream of events: one reply once every later change will be
        sent, then only events; the connection takes no more requests. */
    subscribe,

    reply = 0x40,

    // Events.
    audioPropertiesChanged = 0x80,
    usbDeviceAttached,
    usbDeviceDetached,
    powerMessageSent
};

/** What another program asks the simulated interface to do. */
struct HwControl
{
    enum class Action : std::uint8_t
    {
        status,
        volume,
        rate,
        mute,
        unplug,
        plug,
        sleep,
        wake,
        signal,
        quit
    };

    Action action = Action::status;
    std::uint32_t channel = 0;
    float decibels = 0.0f;
    double rate = 0.0;
    bool on = false;
    OutputSignal signal = OutputSignal::silence;
};

struct Request
{
    MessageType type = MessageType::getUsbDevices;
    ObjectId object = 0;
    PropertyAddress address;
    PropertyValue value;
    std::int64_t requestId = 0;
    HwControl control;
};

struct Reply
{
    Status status = 0;
    std::optional<PropertyValue> value;
    std::vector<UsbDevice> usbDevices;
    std::vector<std::int8_t> levels;
    std::string text;
};

struct Event
{
    MessageType type = MessageType::audioPropertiesChanged;
    ObjectId object = 0;
    std::vector<PropertyAddress> addresses;
    UsbDevice device;
    PowerMessage message = PowerMessage::canSystemSleep;
    std::int64_t requestId = 0;
};

/** The simulator closes a request connection that has been quiet for this long. */
constexpr int quietConnectionCloseMs = 30000;

/** Longest string and list a message may carry. */
constexpr std::uint32_t maxStringBytes = 4096;
constexpr std::uint32_t maxListEntries = 256;

std::string encode (const Request& request);
std::string encode (const Reply& reply);
std::string encode (const Event& event);

std::optional<Request> decodeRequest (const std::string& payload);
std::optional<Reply> decodeReply (const std::string& payload);
std::optional<Event> decodeEvent (const std::string& payload);
} // namespace platform
