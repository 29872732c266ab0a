/*
 * Writes a sample rate to both bound sides and judges the outcome by reading it back. The results
 * of the writes are ignored; only the two readRate results count. If they differ, hw_setSampleRate
 * waits once and reads both again.
 */
#include "device/SampleRate.h"

#include "device/AudioBinding.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr AudioObjectPropertyAddress nominalRateAddress { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain };
constexpr AudioObjectPropertyAddress physicalFormatAddress { kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain };

/** The interface reaches 32 kHz only through its physical format. */
constexpr AudioStreamBasicDescription format32k { 32000.0, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 4, 1, 4, 2, 16, 0 };

struct RateReading
{
    OSStatus status;
    Float64 rate;
};

void writeToBothSides (Float64 rate)
{
    for (const AudioObjectID side : { gInAudioObjectID.load(), gOutAudioObjectID.load() })
    {
        // Exactly 32000.0 goes through the physical format; any other value, such as 44100.0, is
        // written as the nominal rate.
        if (rate == 32000.0)
            AudioObjectSetPropertyData (side, &physicalFormatAddress, 0, nullptr, sizeof (format32k), &format32k);
        else
            AudioObjectSetPropertyData (side, &nominalRateAddress, 0, nullptr, sizeof (rate), &rate);
    }
}

RateReading readRate (AudioObjectID side)
{
    // The rate starts at 0.0, so it has a defined value to compare even if the read fails.
    RateReading reading { kAudioHardwareNoError, 0.0 };
    UInt32 size = sizeof (reading.rate);
    reading.status = AudioObjectGetPropertyData (side, &nominalRateAddress, 0, nullptr, &size, &reading.rate);
    return reading;
}
} // namespace

bool hw_setSampleRate (double rate)
{
    writeToBothSides (rate);

    const auto in = readRate (gInAudioObjectID);
    const auto out = readRate (gOutAudioObjectID);

    // Agreement settles it at once, including a shared failure: two equal error codes with equal
    // rates return false without the wait. A reading of 48000 against 44100 goes on to the second
    // try.
    if (in.status == out.status && in.rate == out.rate)
        return in.status == kAudioHardwareNoError;

    // The listener may still be bringing the other side along.
    juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 300);

    const auto inAgain = readRate (gInAudioObjectID);
    const auto outAgain = readRate (gOutAudioObjectID);

    return inAgain.status == kAudioHardwareNoError && outAgain.status == kAudioHardwareNoError && inAgain.rate == outAgain.rate;
}
