/*
 * Finds the interface's CoreAudio devices by name and manufacturer and stores their IDs in
 * gInAudioObjectID and gOutAudioObjectID. CreateInputDeviceArray reads the device list once and
 * walks it twice through runPass, first for input, then for output. In each walk a device needs a
 * readable identity, streams in that direction and matching names before record attaches the
 * listener and stores its ID. isBoundDeviceListed checks the stored IDs against a freshly read
 * list. The text readers share readString and toJuceString with the walk.
 */
#include "device/AudioBinding.h"

#include "device/CFOwnership.h"
#include "device/PropertyListener.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

std::atomic<AudioObjectID> gInAudioObjectID { 0 };
std::atomic<AudioObjectID> gOutAudioObjectID { 0 };

namespace
{
// One walk's direction: the scope to query and the global to fill. The two walks swap side and
// otherSide, and as both are references, record writes straight to the globals.
struct Pass
{
    AudioObjectPropertyScope scope;
    std::atomic<AudioObjectID>& side;
    std::atomic<AudioObjectID>& otherSide;
};

// Running out of memory is kept apart from having no streams, because runPass skips a device for
// the latter but ends the whole walk for the former.
enum class Streams
{
    present,
    absent,
    unallocatable
};

// The blocks come from malloc because their byte size is known only at run time, so they must go
// back through free, not delete.
struct FreeDeleter
{
    void operator() (void* block) const { std::free (block); }
};

// Gives nothing when the hardware cannot be queried, but an empty vector when it reports no
// devices.
std::optional<std::vector<AudioObjectID>> readDeviceList()
{
    const AudioObjectPropertyAddress address { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain };
    UInt32 size = 0;

    if (AudioObjectGetPropertyDataSize (kAudioObjectSystemObject, &address, 0, nullptr, &size) != kAudioHardwareNoError)
        return std::nullopt;

    if (size == 0)
        return std::vector<AudioObjectID>();

    const std::unique_ptr<AudioObjectID, FreeDeleter> ids (static_cast<AudioObjectID*> (std::malloc (size)));

    if (ids == nullptr || AudioObjectGetPropertyData (kAudioObjectSystemObject, &address, 0, nullptr, &size, ids.get()) != kAudioHardwareNoError)
        return std::nullopt;

    // The second call rewrites size with the bytes it delivered, so the count follows that value:
    // 12 bytes of 4-byte IDs make 3 entries.
    return std::vector<AudioObjectID> (ids.get(), ids.get() + size / sizeof (AudioObjectID));
}

CFOwned<CFStringRef> readString (AudioObjectID device, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope)
{
    const AudioObjectPropertyAddress address { selector, scope, kAudioObjectPropertyElementMain };
    CFStringRef string = nullptr;
    UInt32 size = sizeof (string);

    if (AudioObjectGetPropertyData (device, &address, 0, nullptr, &size, &string) != kAudioHardwareNoError)
        return nullptr;

    // The reference that was read passes to the CFOwned, which releases it; callers must not
    // release it themselves.
    return CFOwned<CFStringRef> (string);
}

Streams readStreams (AudioObjectID device, AudioObjectPropertyScope scope)
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyStreamConfiguration, scope, kAudioObjectPropertyElementMain };
    UInt32 size = 0;

    if (AudioObjectGetPropertyDataSize (device, &address, 0, nullptr, &size) != kAudioHardwareNoError)
        return Streams::absent;

    const std::unique_ptr<AudioBufferList, FreeDeleter> buffers (static_cast<AudioBufferList*> (std::malloc (size)));

    if (buffers == nullptr)
        return Streams::unallocatable;

    if (AudioObjectGetPropertyData (device, &address, 0, nullptr, &size, buffers.get()) != kAudioHardwareNoError)
        return Streams::absent;

    // A device can answer for a scope in which it has no streams, so the buffer count decides, not
    // the success of the call.
    return buffers->mNumberBuffers > 0 ? Streams::present : Streams::absent;
}

juce::String toJuceString (CFStringRef string)
{
    // The size is the worst case plus one byte for the terminator: 10 UTF-16 units may need 30
    // bytes in UTF-8, so 31 are reserved.
    const auto capacity = CFStringGetMaximumSizeForEncoding (CFStringGetLength (string), kCFStringEncodingUTF8) + 1;
    juce::HeapBlock<char> buffer ((size_t) capacity, true);

    return CFStringGetCString (string, buffer, capacity, kCFStringEncodingUTF8) ? juce::String::fromUTF8 (buffer) : juce::String();
}

/** A device name passes if it is a leading part of the expected name, letter case counting, or
    if it is the expected name in any letter case. */
bool namePasses (CFStringRef name, CFStringRef expected)
{
    const auto ownName = toJuceString (name);
    const auto expectedName = toJuceString (expected);

    // The comparison stops after the device name's own length. With "ABCD" expected, "ABC" passes
    // as a leading part and "abcd" through the second test, while "abc" and "ABCDE" fail both.
    return juce::CharacterFunctions::compareUpTo (ownName.getCharPointer(), expectedName.getCharPointer(), ownName.length()) == 0 || CFStringCompare (name, expected, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

struct Identity
{
    CFOwned<CFStringRef> uid, name, manufacturer;
};

/** The device's UID, name and manufacturer, or nothing when any of them cannot be read. Of the
    three, isTheInterface compares the name and the manufacturer; the UID's value is never
    compared, but a device without one is not taken. */
std::optional<Identity> readIdentity (AudioObjectID device, AudioObjectPropertyScope scope)
{
    Identity identity { readString (device, kAudioDevicePropertyDeviceUID, scope),
                        readString (device, kAudioObjectPropertyName, scope),
                        readString (device, kAudioObjectPropertyManufacturer, scope) };

    if (identity.uid == nullptr || identity.name == nullptr || identity.manufacturer == nullptr)
        return std::nullopt;

    return identity;
}

bool isTheInterface (const Identity& identity, CFStringRef deviceName, CFStringRef manufacturerName)
{
    // The manufacturer must match in full apart from letter case; only the device name may be
    // shortened.
    return namePasses (identity.name.get(), deviceName) && CFStringCompare (identity.manufacturer.get(), manufacturerName, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

/** A listener that cannot be added again still lets a side take the device the other side
    already holds, so that a repeated binding keeps what the first one found. */
void record (AudioObjectID device, const Pass& pass, void* descriptor)
{
    // The wildcards subscribe to every property of the device; the listener itself sorts out which
    // changes count.
    const AudioObjectPropertyAddress everything { kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementWildcard };

    if (AudioObjectAddPropertyListener (device, &everything, myAudioObjectPropertyListenerProc, descriptor) == kAudioHardwareNoError || pass.otherSide == device)
        pass.side = device;
}

// Does not stop at the first match, so a later matching device replaces an earlier one. Without a
// match the side keeps the ID it had.
void runPass (const std::vector<AudioObjectID>& devices, const Pass& pass, CFStringRef deviceName, CFStringRef manufacturerName, void* descriptor)
{
    for (const auto device : devices)
    {
        const auto identity = readIdentity (device, pass.scope);

        if (! identity.has_value())
            continue;

        const auto streams = readStreams (device, pass.scope);

        if (streams == Streams::unallocatable)
            return;

        if (streams == Streams::present && isTheInterface (*identity, deviceName, manufacturerName))
            record (device, pass, descriptor);
    }
}
} // namespace

void CreateInputDeviceArray (CFStringRef deviceName, CFStringRef manufacturerName, void* descriptor)
{
    const auto devices = readDeviceList();

    if (! devices.has_value())
        return;

    // Input goes first, so by the output walk gInAudioObjectID may already hold the device, and
    // record can then accept it for output even if adding the listener again fails.
    runPass (*devices, { kAudioDevicePropertyScopeInput, gInAudioObjectID, gOutAudioObjectID }, deviceName, manufacturerName, descriptor);
    runPass (*devices, { kAudioDevicePropertyScopeOutput, gOutAudioObjectID, gInAudioObjectID }, deviceName, manufacturerName, descriptor);
}

bool isBoundDeviceListed()
{
    const auto devices = readDeviceList();

    // An unreadable list counts as not listed; Handle_DeviceMatchingCallback then clears both IDs
    // and tries to bind the newly arrived device.
    if (! devices.has_value())
        return false;

    const auto listed = [&] (AudioObjectID id)
    { return std::find (devices->begin(), devices->end(), id) != devices->end(); };

    return listed (gInAudioObjectID) && listed (gOutAudioObjectID);
}

std::string readAbsenceReason()
{
    return readSystemText (kQuorHardwarePropertyAbsenceReason);
}

std::string readSystemText (AudioObjectPropertySelector selector)
{
    const auto text = readString (kAudioObjectSystemObject, selector, kAudioObjectPropertyScopeGlobal);
    // The null test has to come before toJuceString, which asks the string for its length at once.
    return text != nullptr ? toJuceString (text.get()).toStdString() : std::string();
}
