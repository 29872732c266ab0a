/*
 * Translates between property values and the raw bytes of the audio hardware calls. The selector
 * fixes which alternative a value holds, and that alternative then decides the size, the layout
 * written and what can be read back. Sizing and writing share one size rule, so a buffer of the
 * size reported always holds the value.
 */
#include "platform/PropertyData.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform
{
namespace
{
// The bytes before the first buffer entry. The struct's own size already includes one entry, so
// using it would count one stream too many.
constexpr auto bufferListHeader = (UInt32) offsetof (AudioBufferList, mBuffers);

// Joins several lambdas into one visitor. Where a handler names the exact type, overload
// resolution prefers it to the generic one, which is left with double, float and the 32-bit
// integer.
template <typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

template <typename... Handlers>
Overloaded (Handlers...) -> Overloaded<Handlers...>;

// The trailing 0 fills the description's reserved field, which has no counterpart in StreamFormat
// and is dropped on the way back.
AudioStreamBasicDescription toDescription (const StreamFormat& format)
{
    return { format.sampleRate, format.formatId, format.formatFlags, format.bytesPerPacket, format.framesPerPacket,
             format.bytesPerFrame, format.channelsPerFrame, format.bitsPerChannel, 0 };
}

StreamFormat toFormat (const AudioStreamBasicDescription& description)
{
    return { description.mSampleRate, description.mFormatID, description.mFormatFlags, description.mBytesPerPacket,
             description.mFramesPerPacket, description.mBytesPerFrame, description.mChannelsPerFrame, description.mBitsPerChannel };
}

// Describes the streams only: each entry has its channel count, no data bytes and a null data
// pointer. The caller must have checked that the buffer holds byteSizeOf the configuration, as
// entries run on past the first.
void writeBufferList (const StreamConfiguration& configuration, void* outData)
{
    auto* list = static_cast<AudioBufferList*> (outData);
    list->mNumberBuffers = (UInt32) configuration.channelsPerStream.size();

    for (size_t i = 0; i < configuration.channelsPerStream.size(); ++i)
        list->mBuffers[i] = { configuration.channelsPerStream[i], 0, nullptr };
}

// Demands the exact size, so a 4-byte float is never read as an 8-byte double. On a mismatch the
// target keeps its value. Copying the bytes puts no alignment demand on the caller's buffer.
template <typename Plain>
bool readPlain (Plain& target, UInt32 dataSize, const void* data)
{
    if (dataSize != sizeof (Plain))
        return false;

    std::memcpy (&target, data, sizeof (Plain));
    return true;
}
} // namespace

// The contents are placeholders; only the type matters, as it tells readFromBuffer how to take the
// bytes.
std::optional<PropertyValue> valueOfTypeFor (AudioObjectPropertySelector selector)
{
    switch (selector)
    {
        case kAudioHardwarePropertyDevices:
            return ObjectList {};
        case kAudioDevicePropertyDeviceUID:
        case kAudioObjectPropertyName:
        case kAudioObjectPropertyManufacturer:
            return std::string();
        case kAudioDevicePropertyStreamConfiguration:
            return StreamConfiguration {};
        case kAudioDevicePropertyNominalSampleRate:
            // A double, so 8 bytes, while the volumes below are floats of 4 bytes.
            return 0.0;
        case kAudioStreamPropertyPhysicalFormat:
            return StreamFormat {};
        case kAudioDevicePropertyVolumeScalar:
        case kAudioDevicePropertyVolumeDecibels:
            return 0.0f;
        case kAudioDevicePropertyMute:
        case kAudioDevicePropertyPlayThru:
        case kAudioDevicePropertyDataSource:
            // The cast selects the unsigned alternative; a bare 0 would be an int, which the
            // variant does not hold.
            return (std::uint32_t) 0;
        default:
            return std::nullopt;
    }
}

// A string counts as one reference, whatever its length. With 8-byte pointers, a configuration of
// two streams takes 8 + 2 * 16 = 40 bytes.
UInt32 byteSizeOf (const PropertyValue& value)
{
    return std::visit (Overloaded { [] (const ObjectList& list)
                                    { return (UInt32) (list.ids.size() * sizeof (AudioObjectID)); },
                                    [] (const std::string&)
                                    { return (UInt32) sizeof (CFStringRef); },
                                    [] (const StreamConfiguration& configuration)
                                    { return bufferListHeader + (UInt32) (configuration.channelsPerStream.size() * sizeof (AudioBuffer)); },
                                    [] (const StreamFormat&)
                                    { return (UInt32) sizeof (AudioStreamBasicDescription); },
                                    [] (const auto& plain)
                                    { return (UInt32) sizeof (plain); } },
                       value);
}

OSStatus writeToBuffer (const PropertyValue& value, UInt32* ioDataSize, void* outData)
{
    if (const auto* list = std::get_if<ObjectList> (&value))
    {
        // Rounds down to whole ids: room for 10 bytes and a list of three gives 10 / 4 = 2 ids,
        // and 8 is reported as written.
        const auto fitting = std::min ((size_t) (*ioDataSize / sizeof (AudioObjectID)), list->ids.size());

        // An empty list may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (fitting > 0)
            std::memcpy (outData, list->ids.data(), fitting * sizeof (AudioObjectID));

        *ioDataSize = (UInt32) (fitting * sizeof (AudioObjectID));
        return kAudioHardwareNoError;
    }

    const auto size = byteSizeOf (value);

    // Checked before anything is written or any string created, so a failure leaves the buffer and
    // *ioDataSize as they were and no reference to release.
    if (*ioDataSize < size)
        return kAudioHardwareBadPropertySizeError;

    // Lists have returned above; their empty handler keeps the generic one from copying the vector
    // object itself into the buffer.
    std::visit (Overloaded { [] (const ObjectList&) {},
                             [outData] (const std::string& text)
                             {
        const auto string = CFStringCreateWithCString (kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
        // Copies the reference, not the characters.
        std::memcpy (outData, &string, sizeof (string));
                            },
                             [outData] (const StreamConfiguration& configuration)
                             { writeBufferList (configuration, outData); },
                             [outData] (const StreamFormat& format)
                             {
        const auto description = toDescription (format);
        std::memcpy (outData, &description, sizeof (description));
    },
                [outData] (const auto& plain)
                { std::memcpy (outData, &plain, sizeof (plain)); } },
        value);

    *ioDataSize = size;
    return kAudioHardwareNoError;
}

// Lists, strings and stream configurations are refused whatever the size; the rest must match
// their size exactly.
bool readFromBuffer (PropertyValue& value, UInt32 dataSize, const void* data)
{
    return std::visit (Overloaded { [] (ObjectList&)
                                    { return false; },
                                    [] (std::string&)
                                    { return false; },
                                    [] (StreamConfiguration&)
                                    { return false; },
                                    [dataSize, data] (StreamFormat& format)
                                    {
        // Read into a local first, so that a wrong size leaves the caller's format unchanged.
        AudioStreamBasicDescription description {};

        if (! readPlain (description, dataSize, data))
            return false;

        format = toFormat (description);
        return true;
                                   },
                                    [dataSize, data] (auto& plain)
                                    { return readPlain (plain, dataSize, data); } },
                       value);
}
} // namespace platform
