/*
 * Turns requests, replies and events into byte strings and back, for both ends of the simulator
 * connection. Encoding appends fields to a Writer; decoding takes them from a Reader in the same
 * order, since the bytes carry no field names. A read that fails marks the Reader as spoiled and
 * yields a zero or empty value, so the decoders run on without checking each field. The completed
 * function then decides once, at the end, whether the message counts. A change to the order or
 * width of a field must be made in the matching write and read functions together.
 */
#include "machines/simulator-link/HwProtocol.h"

#include <cstring>

namespace platform
{
namespace
{
// Appends raw fields to a growing string and checks no limits. A caller must stay within what the
// Reader accepts: a string of 4097 bytes is written here but makes the whole message undecodable.
class Writer final
{
public:
    template <typename Number>
    void number (Number value)
    {
        char bytes[sizeof (Number)];
        std::memcpy (bytes, &value, sizeof (Number)); // the machines we run on are little-endian
        text.append (bytes, sizeof (Number));
    }

    // Counts travel as 32 bits, whatever the width of size_t on either side.
    void count (std::size_t n) { number ((std::uint32_t) n); }

    void string (const std::string& s)
    {
        count (s.size());
        text += s;
    }

    std::string text;
};

/** Reads in order; the first read past the end or of a bad value spoils the whole message. */
class Reader final
{
public:
    explicit Reader (const std::string& payloadToRead) :
        payload (payloadToRead) {}

    template <typename Number>
    Number number()
    {
        Number value {};

        // The position never passes the end of the payload, so the subtraction cannot wrap.
        // Comparing the bytes left, rather than adding to the position, keeps the check right for
        // large sizes too.
        if (! ok || payload.size() - position < sizeof (Number))
            return fail<Number>();

        std::memcpy (&value, payload.data() + position, sizeof (Number));
        position += sizeof (Number);
        return value;
    }

    // The limit is applied before a caller allocates anything, so a claimed count of four billion
    // reserves no memory. After a failure the result is 0, which leaves a list empty and its loop
    // unrun.
    std::uint32_t count (std::uint32_t limit)
    {
        const auto n = number<std::uint32_t>();
        return n <= limit ? n : fail<std::uint32_t>();
    }

    std::string string()
    {
        const auto length = count (maxStringBytes);

        if (! ok || payload.size() - position < length)
            return fail<std::string>();

        auto s = payload.substr (position, length);
        position += length;
        return s;
    }

    // Accepts the values from 0 to the last enumerator, so the enum must be numbered from 0
    // without gaps. An enumerator added at the end needs a new last value at the call, or the
    // reader refuses it.
    template <typename Enum>
    Enum enumeration (Enum last)
    {
        const auto raw = number<std::uint8_t>();
        return raw <= (std::uint8_t) last ? (Enum) raw : fail<Enum>();
    }

    // Only 0 and 1 pass; a byte of 2 spoils the message instead of counting as true.
    bool flag() { return enumeration<std::uint8_t> (1) != 0; }

    // The failed state is never cleared, so one failure anywhere decides the outcome. The value
    // returned is only a filler that lets the caller carry on.
    template <typename Value>
    Value fail()
    {
        ok = false;
        return {};
    }

    /** The message was read whole, with nothing left over. */
    bool isComplete() const { return ok && position == payload.size(); }

private:
    // Held by reference, so the payload must outlive the reader.
    const std::string& payload;
    std::size_t position = 0;
    bool ok = true;
};

//==============================================================================
void write (Writer& w, const PropertyAddress& address)
{
    w.number (address.selector);
    w.number (address.scope);
    w.number (address.element);
}

// Separate statements fix the order of the reads, which has to follow the order in which the
// address was written.
PropertyAddress readAddress (Reader& r)
{
    PropertyAddress address;
    address.selector = r.number<std::uint32_t>();
    address.scope = r.number<std::uint32_t>();
    address.element = r.number<std::uint32_t>();
    return address;
}

void write (Writer& w, const std::vector<std::uint32_t>& numbers)
{
    w.count (numbers.size());

    for (const auto n : numbers)
        w.number (n);
}

std::vector<std::uint32_t> readNumbers (Reader& r)
{
    // Sized in one step, to 256 entries at most. If the payload ends midway the remaining entries
    // become 0 and the message is refused later.
    std::vector<std::uint32_t> numbers (r.count (maxListEntries));

    for (auto& n : numbers)
        n = r.number<std::uint32_t>();

    return numbers;
}

void write (Writer& w, const StreamFormat& f)
{
    w.number (f.sampleRate);

    // The order of this list is the wire order and must stay the same as the list in readFormat.
    for (const auto n : { f.formatId, f.formatFlags, f.bytesPerPacket, f.framesPerPacket, f.bytesPerFrame, f.channelsPerFrame, f.bitsPerChannel })
        w.number (n);
}

StreamFormat readFormat (Reader& r)
{
    StreamFormat f;
    f.sampleRate = r.number<double>();

    for (auto* n : { &f.formatId, &f.formatFlags, &f.bytesPerPacket, &f.framesPerPacket, &f.bytesPerFrame, &f.channelsPerFrame, &f.bitsPerChannel })
        *n = r.number<std::uint32_t>();

    return f;
}

void write (Writer& w, const PropertyValue& value)
{
    // The tag is the position of the held type in the variant, so reordering the alternatives of
    // PropertyValue changes the protocol. A tag of 3 followed by four bytes is read back as a
    // float.
    w.number ((std::uint8_t) value.index());

    // Object lists and stream configurations have the same layout after the tag, a count and its
    // numbers, so the tag alone tells them apart. Types not named here are copied as plain
    // numbers.
    std::visit ([&w] (const auto& v)
                {
                    using Type = std::decay_t<decltype (v)>;

                    if constexpr (std::is_same_v<Type, ObjectList>)
                        write (w, v.ids);
                    else if constexpr (std::is_same_v<Type, StreamConfiguration>)
                        write (w, v.channelsPerStream);
                    else if constexpr (std::is_same_v<Type, std::string>)
                        w.string (v);
                    else if constexpr (std::is_same_v<Type, StreamFormat>)
                        write (w, v);
                    else
                        w.number (v); },
                value);
}

PropertyValue readValue (Reader& r)
{
    switch (r.number<std::uint8_t>())
    {
        case 0:
            return ObjectList { readNumbers (r) };
        case 1:
            return r.string();
        case 2:
            return r.number<double>();
        case 3:
            return r.number<float>();
        case 4:
            return r.number<std::uint32_t>();
        case 5:
            return StreamConfiguration { readNumbers (r) };
        case 6:
            return readFormat (r);
        // An unknown tag gives no hint of how many bytes follow, so the rest of the message could
        // not be read.
        default:
            return r.fail<PropertyValue>();
    }
}

// One presence byte comes first, and an absent value takes up nothing more. This keeps a missing
// id distinct from an id of 0.
template <typename Value>
void writeOptional (Writer& w, const std::optional<Value>& value)
{
    w.number ((std::uint8_t) (value.has_value() ? 1 : 0));

    if (value.has_value())
    {
        if constexpr (std::is_same_v<Value, std::string>)
            w.string (*value);
        else
            w.number (*value);
    }
}

template <typename Value>
std::optional<Value> readOptional (Reader& r)
{
    // A spoiled reader gives false here, so a bad presence byte ends as an absent value in a
    // refused message.
    if (! r.flag())
        return std::nullopt;

    if constexpr (std::is_same_v<Value, std::string>)
        return r.string();
    else
        return r.number<Value>();
}

void write (Writer& w, const UsbDevice& device)
{
    w.number (device.busId);
    writeOptional (w, device.vendorId);
    writeOptional (w, device.productId);
    writeOptional (w, device.product);
}

UsbDevice readUsbDevice (Reader& r)
{
    UsbDevice device;
    device.busId = r.number<std::uint64_t>();
    device.vendorId = readOptional<std::int32_t> (r);
    device.productId = readOptional<std::int32_t> (r);
    device.product = readOptional<std::string> (r);
    return device;
}

// The fields are written whatever the action is, so a control has a fixed size: 1 + 4 + 4 + 8 + 1
// + 1 = 19 bytes. Those that the action does not use still have to hold valid values.
void write (Writer& w, const HwControl& control)
{
    w.number ((std::uint8_t) control.action);
    w.number (control.channel);
    w.number (control.decibels);
    w.number (control.rate);
    w.number ((std::uint8_t) (control.on ? 1 : 0));
    w.number ((std::uint8_t) control.signal);
}

HwControl readControl (Reader& r)
{
    HwControl control;
    // The last enumerator of Action serves as the upper bound, so an action added after it has to
    // take its place here.
    control.action = r.enumeration (HwControl::Action::quit);
    control.channel = r.number<std::uint32_t>();
    control.decibels = r.number<float>();
    control.rate = r.number<double>();
    control.on = r.flag();
    control.signal = r.enumeration (OutputSignal::music);
    return control;
}

// The single gate of the decoders: a message with a failed read or with bytes left over becomes
// nullopt, so no half-read message reaches a caller.
template <typename Message>
std::optional<Message> completed (const Reader& r, Message message)
{
    return r.isComplete() ? std::optional<Message> (std::move (message)) : std::nullopt;
}
} // namespace

//==============================================================================
std::string encode (const Request& request)
{
    Writer w;
    w.number ((std::uint8_t) request.type);

    switch (request.type)
    {
        case MessageType::getProperty:
        case MessageType::setProperty:
            w.number (request.object);
            write (w, request.address);

            if (request.type == MessageType::setProperty)
                write (w, request.value);

            break;
        case MessageType::watchObject:
        case MessageType::getOutputLevels:
            w.number (request.object);
            break;
        case MessageType::allowPowerChange:
            w.number (request.requestId);
            break;
        case MessageType::control:
            write (w, request.control);
            break;
        // The remaining request types have no body, and their type byte is the whole message.
        default:
            break;
    }

    return w.text;
}

std::optional<Request> decodeRequest (const std::string& payload)
{
    Reader r (payload);
    Request request;
    // The cast checks nothing; a byte that is not a request type, including that of a reply or an
    // event, ends in the default branch below.
    request.type = (MessageType) r.number<std::uint8_t>();

    switch (request.type)
    {
        case MessageType::getProperty:
        case MessageType::setProperty:
            request.object = r.number<ObjectId>();
            request.address = readAddress (r);

            if (request.type == MessageType::setProperty)
                request.value = readValue (r);

            break;
        case MessageType::watchObject:
        case MessageType::getOutputLevels:
            request.object = r.number<ObjectId>();
            break;
        case MessageType::allowPowerChange:
            request.requestId = r.number<std::int64_t>();
            break;
        case MessageType::control:
            request.control = readControl (r);
            break;
        case MessageType::getUsbDevices:
        case MessageType::subscribe:
            break;
        default:
            // Without this, a single byte of unknown type would have been read to its end and
            // would pass as a complete message.
            r.fail<int>();
            break;
    }

    return completed (r, std::move (request));
}

// A reply does not say which request it answers, so its sections are all present, with empty ones
// as a zero flag or count. The asker matches it to its request by order on the connection.
std::string encode (const Reply& reply)
{
    Writer w;
    w.number ((std::uint8_t) MessageType::reply);
    w.number (reply.status);
    w.number ((std::uint8_t) (reply.value.has_value() ? 1 : 0));

    if (reply.value.has_value())
        write (w, *reply.value);

    w.count (reply.usbDevices.size());

    for (const auto& device : reply.usbDevices)
        write (w, device);

    w.count (reply.levels.size());

    for (const auto level : reply.levels)
        w.number (level);

    w.string (reply.text);
    return w.text;
}

std::optional<Reply> decodeReply (const std::string& payload)
{
    Reader r (payload);
    Reply reply;

    // An empty payload stops here as well, because the failed read gives 0 and not the reply type.
    if (r.number<std::uint8_t>() != (std::uint8_t) MessageType::reply)
        return std::nullopt;

    reply.status = r.number<Status>();

    if (r.flag())
        reply.value = readValue (r);

    reply.usbDevices.resize (r.count (maxListEntries));

    for (auto& device : reply.usbDevices)
        device = readUsbDevice (r);

    reply.levels.resize (r.count (maxListEntries));

    for (auto& level : reply.levels)
        level = r.number<std::int8_t>();

    reply.text = r.string();
    return completed (r, std::move (reply));
}

std::string encode (const Event& event)
{
    Writer w;
    w.number ((std::uint8_t) event.type);

    switch (event.type)
    {
        case MessageType::audioPropertiesChanged:
            w.number (event.object);
            w.count (event.addresses.size());

            for (const auto& address : event.addresses)
                write (w, address);

            break;
        case MessageType::usbDeviceAttached:
        case MessageType::usbDeviceDetached:
            write (w, event.device);
            break;
        case MessageType::powerMessageSent:
            w.number ((std::uint8_t) event.message);
            w.number (event.requestId);
            break;
        default:
            break;
    }

    return w.text;
}

std::optional<Event> decodeEvent (const std::string& payload)
{
    Reader r (payload);
    Event event;
    event.type = (MessageType) r.number<std::uint8_t>();

    switch (event.type)
    {
        case MessageType::audioPropertiesChanged:
            event.object = r.number<ObjectId>();
            event.addresses.resize (r.count (maxListEntries));

            for (auto& address : event.addresses)
                address = readAddress (r);

            break;
        case MessageType::usbDeviceAttached:
        case MessageType::usbDeviceDetached:
            event.device = readUsbDevice (r);
            break;
        case MessageType::powerMessageSent:
            // Names the last message that may be sent; a higher number spoils the event instead of
            // becoming an undefined enum value.
            event.message = r.enumeration (PowerMessage::systemHasPoweredOn);
            event.requestId = r.number<std::int64_t>();
            break;
        default:
            r.fail<int>();
            break;
    }

    return completed (r, std::move (event));
}
} // namespace platform
