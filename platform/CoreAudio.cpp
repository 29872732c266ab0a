/*
 * Turns the C-style property calls into calls on the current session's machine. Reads fetch a
 * typed value from the machine and then report its size or copy it into the caller's buffer;
 * writes go the other way, from raw bytes to a typed value. Listeners are kept by the session's
 * notifier, not by the machine. The qualifier arguments are ignored throughout.
 */
#include "platform/CoreAudio.h"

#include "platform/PropertyData.h"
#include "platform/Session.h"

namespace
{
platform::PropertyAddress toMachineAddress (const AudioObjectPropertyAddress& address)
{
    return { address.mSelector, address.mScope, address.mElement };
}

OSStatus readProperty (AudioObjectID object, const AudioObjectPropertyAddress* address, platform::PropertyValue& value)
{
    if (address == nullptr)
        return kAudioHardwareIllegalOperationError;

    return platform::currentSession()->getMachine().getAudioProperty (object, toMachineAddress (*address), value);
}
} // namespace

OSStatus AudioObjectGetPropertyDataSize (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                         UInt32, const void*, UInt32* outDataSize)
{
    if (outDataSize == nullptr)
        return kAudioHardwareIllegalOperationError;

    // The size comes from a full read of the property, so it holds only for the value at that
    // moment; a device list may have another length by the next call.
    platform::PropertyValue value;

    if (const auto status = readProperty (inObjectID, inAddress, value); status != kAudioHardwareNoError)
        return status;

    *outDataSize = platform::byteSizeOf (value);
    return kAudioHardwareNoError;
}

OSStatus AudioObjectGetPropertyData (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                     UInt32, const void*, UInt32* ioDataSize, void* outData)
{
    if (ioDataSize == nullptr || outData == nullptr)
        return kAudioHardwareIllegalOperationError;

    platform::PropertyValue value;

    if (const auto status = readProperty (inObjectID, inAddress, value); status != kAudioHardwareNoError)
        return status;

    return platform::writeToBuffer (value, ioDataSize, outData);
}

OSStatus AudioObjectSetPropertyData (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                     UInt32, const void*, UInt32 inDataSize, const void* inData)
{
    if (inAddress == nullptr || inData == nullptr)
        return kAudioHardwareIllegalOperationError;

    // The caller's buffer is untyped, so the selector decides which type to expect. A selector
    // without one is refused before the machine is asked.
    auto value = platform::valueOfTypeFor (inAddress->mSelector);

    if (! value.has_value())
        return kAudioHardwareUnknownPropertyError;

    // The size must match exactly; a longer buffer is refused just like a shorter one.
    if (inDataSize != platform::byteSizeOf (*value))
        return kAudioHardwareBadPropertySizeError;

    if (! platform::readFromBuffer (*value, inDataSize, inData))
        return kAudioHardwareIllegalOperationError;

    return platform::currentSession()->getMachine().setAudioProperty (inObjectID, toMachineAddress (*inAddress), *value);
}

OSStatus AudioObjectAddPropertyListener (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                         AudioObjectPropertyListenerProc inListener, void* inClientData)
{
    if (inAddress == nullptr || inListener == nullptr)
        return kAudioHardwareIllegalOperationError;

    // One local session serves both steps, so the object is watched and the listener stored in the
    // same session.
    const auto session = platform::currentSession();

    // The machine goes first: if it refuses to watch the object, no listener is left behind in the
    // notifier.
    if (const auto status = session->getMachine().watchAudioObject (inObjectID); status != kAudioHardwareNoError)
        return status;

    session->getAudioNotifier().addListener (inObjectID, *inAddress, inListener, inClientData);
    return kAudioHardwareNoError;
}
