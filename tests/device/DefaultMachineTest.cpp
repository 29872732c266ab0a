/*
 * Checks the machine that the default factory creates when the environment asks for a simulated
 * one. The test installs it in place of the fixture's machine, lets detection bind the interface,
 * and then reads the device list, the rate and the volumes through the Core Audio calls.
 */
#include "machines/MachineChoice.h"
#include "platform/MachineSelection.h"
#include "support/DeviceTest.h"

#include <cstdlib>

namespace
{
using TheSimulatedMachineAskedFor = DeviceTest;

TEST_F (TheSimulatedMachineAskedFor, HasThePelvanoPluggedInBesideAnotherDeviceAndBindsIt)
{
    ::setenv ("PELVANO_MACHINE", "simulated", 1);
    // The variable is set only while the factory runs, so tests that follow in this process do not
    // inherit it.
    platform::setMachine (platform::createDefaultMachine());
    ::unsetenv ("PELVANO_MACHINE");

    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    const AudioObjectPropertyAddress devices { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain };
    UInt32 size = 0;
    ASSERT_EQ (AudioObjectGetPropertyDataSize (kAudioObjectSystemObject, &devices, 0, nullptr, &size), kAudioHardwareNoError);
    // The size is in bytes, so dividing by the size of an id gives the number of devices.
    EXPECT_GE (size / sizeof (AudioObjectID), 2u);

    const AudioObjectPropertyAddress rate { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain };
    Float64 nominalRate = 0.0;
    size = sizeof (nominalRate);
    ASSERT_EQ (AudioObjectGetPropertyData (gOutAudioObjectID, &rate, 0, nullptr, &size, &nominalRate), kAudioHardwareNoError);
    EXPECT_EQ (nominalRate, 48000.0);

    for (UInt32 channel = 1; channel <= 8; ++channel)
    {
        const AudioObjectPropertyAddress volume { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, channel };
        // Starts at a value other than the expected 0, so a read that wrote nothing would show.
        Float32 decibels = -1.0f;
        size = sizeof (decibels);
        ASSERT_EQ (AudioObjectGetPropertyData (gOutAudioObjectID, &volume, 0, nullptr, &size, &decibels), kAudioHardwareNoError);
        EXPECT_EQ (decibels, 0.0f) << "channel " << channel;
    }
}
} // namespace
