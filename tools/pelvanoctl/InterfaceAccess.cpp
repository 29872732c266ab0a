/*
 * Reads and writes the interface's volumes, mute and nominal rate as Core Audio properties of the
 * device ids held in two globals. bind() fills those ids and must succeed before the other
 * functions are called, since they address gOutAudioObjectID without checking it. Volumes go out
 * one channel at a time, and the factory state reuses that same path.
 */
#include "InterfaceAccess.h"

#include "device/AudioBinding.h"
#include "device/CFOwnership.h"
#include "device/SampleRate.h"

#include <juce_core/juce_core.h>

namespace interfaceaccess
{
namespace
{
// A machine that has just been set may still be listing its devices.
constexpr int bindingAttempts = 10;
constexpr int millisecondsBetweenAttempts = 100;

void writeChannel (int channelIndex, double decibels)
{
    // Element 0 addresses the device as a whole, so channel index 0 is written to element 1, index
    // 1 to element 2, and so on; readVolumes() uses the same mapping.
    const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (channelIndex + 1) };
    const auto value = (Float32) decibels;
    AudioObjectSetPropertyData (gOutAudioObjectID, &address, 0, nullptr, sizeof (value), &value);
}
} // namespace

bool bind()
{
    const CFOwned<CFStringRef> deviceName (CFStringCreateWithCString (kCFAllocatorDefault, "Pelvano", kCFStringEncodingASCII));
    const CFOwned<CFStringRef> manufacturerName (CFStringCreateWithCString (kCFAllocatorDefault, "Quor Sound Systems", kCFStringEncodingASCII));

    // Only what this machine lists counts: a binding to an earlier machine names nothing here.
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;

    for (int attempt = 0; attempt < bindingAttempts; ++attempt)
    {
        CreateInputDeviceArray (deviceName.get(), manufacturerName.get(), nullptr);

        // Both sides must be found; one alone counts as not yet listed. Ten attempts with 100 ms
        // after each make a failed bind take at least a second.
        if (gInAudioObjectID != 0 && gOutAudioObjectID != 0)
            return true;

        juce::Thread::sleep (millisecondsBetweenAttempts);
    }

    return false;
}

void writeVolumes (const ControlState& state)
{
    for (int i = 0; i < ControlState::channels; ++i)
        writeChannel (i, state.outputDecibels (i));
}

std::array<std::optional<float>, ControlState::channels> readVolumes()
{
    std::array<std::optional<float>, ControlState::channels> volumes;

    for (int i = 0; i < ControlState::channels; ++i)
    {
        const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (i + 1) };
        Float32 decibels = 0.0f;
        UInt32 size = sizeof (decibels);

        // A failed read leaves the entry empty, so it cannot be mistaken for a real 0 dB.
        if (AudioObjectGetPropertyData (gOutAudioObjectID, &address, 0, nullptr, &size, &decibels) == kAudioHardwareNoError)
            volumes[(size_t) i] = decibels;
    }

    return volumes;
}

void writeFactoryDeviceState()
{
    hw_setSampleRate (48000.0);

    const AudioObjectPropertyAddress muteAddress { kAudioDevicePropertyMute, kAudioDevicePropertyScopeOutput, 0 };
    const UInt32 unmuted = 0;
    AudioObjectSetPropertyData (gOutAudioObjectID, &muteAddress, 0, nullptr, sizeof (unmuted), &unmuted);

    writeVolumes (ControlState::factory());
}

std::optional<double> readRate()
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain };
    Float64 rate = 0.0;
    UInt32 size = sizeof (rate);

    // A rate of zero or below is treated as unreadable, even when the call succeeds.
    if (AudioObjectGetPropertyData (gOutAudioObjectID, &address, 0, nullptr, &size, &rate) != kAudioHardwareNoError || rate <= 0.0)
        return std::nullopt;

    return rate;
}

bool setRate (double rate)
{
    // Success needs the rate read back from the output side to equal the request exactly, so an
    // accepted call that leaves 44100 in place of 48000 returns false.
    return hw_setSampleRate (rate) && readRate() == rate;
}
} // namespace interfaceaccess
