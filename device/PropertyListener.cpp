/*
 * Receives CoreAudio's property notifications and turns the relevant ones into
 * DevicePropertyChanged events. The listener hands each address to isReported, which decides by
 * selector. A nominal rate change also passes through rateChangeIsReported, which brings both
 * bound sides to the new rate before the event goes out.
 */
#include "device/PropertyListener.h"

#include "device/AudioBinding.h"
#include "device/DeviceDescriptor.h"
#include "platform/PelvanoOutputs.h"

#include <algorithm>
#include <array>

namespace
{
constexpr AudioObjectPropertyAddress nominalRateAddress { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain };

template <typename Value>
bool readValue (AudioObjectID object, const AudioObjectPropertyAddress& address, Value& value)
{
    UInt32 size = sizeof (value);
    return AudioObjectGetPropertyData (object, &address, 0, nullptr, &size, &value) == kAudioHardwareNoError;
}

// Writes only on a difference. The write can itself cause a rate notification, and that one then
// finds the sides equal and writes nothing more.
void alignRate (AudioObjectID side, Float64 rate)
{
    Float64 current = 0.0;
    readValue (side, nominalRateAddress, current);

    // A NaN on either side counts as different.
    if (! (current == rate))
        AudioObjectSetPropertyData (side, &nominalRateAddress, 0, nullptr, sizeof (rate), &rate);
}

bool rateChangeIsReported (AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    Float64 rate = 0.0;

    if (readValue (object, address, rate))
    {
        alignRate (gInAudioObjectID, rate);
        alignRate (gOutAudioObjectID, rate);
    }

    // Only the event depends on this list; the sides have already been aligned to whatever rate
    // was read.
    return std::find (platform::pelvanoSampleRates.begin(), platform::pelvanoSampleRates.end(), rate) != platform::pelvanoSampleRates.end();
}

bool isReported (AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    switch (address.mSelector)
    {
        case kAudioDevicePropertyMute:
        case kAudioDevicePropertyPlayThru:
        case kAudioDevicePropertyDataSource:
            return true;
        case kAudioDevicePropertyVolumeScalar:
        {
            // The value is not used: the read only tells whether this address has a readable
            // volume.
            Float32 scalar = 0.0f;
            return readValue (object, address, scalar);
        }
        case kAudioDevicePropertyNominalSampleRate:
            return rateChangeIsReported (object, address);
        default:
            return false;
    }
}
} // namespace

OSStatus myAudioObjectPropertyListenerProc (AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                            const AudioObjectPropertyAddress* inAddresses, void* inClientData)
{
    const auto* descriptor = static_cast<const DeviceDescriptor*> (inClientData);

    if (inAddresses == nullptr)
        return 0;

    // Sends one event per reported address, so a mute and a data source change in one call give
    // two. isReported is tested first because it also aligns the rates, which must happen even
    // without a descriptor.
    for (UInt32 i = 0; i < inNumberAddresses; ++i)
        if (isReported (inObjectID, inAddresses[i]) && descriptor != nullptr)
            sendDeviceEvent (*descriptor, DevicePropertyChanged);

    return 0;
}
