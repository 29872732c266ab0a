#pragma once

#include "MachineRecorder.h"
#include "machines/linux/LinuxMachine.h"
#include "rig/AlsaRig.h"
#include "rig/UsbTestbed.h"

#include <gtest/gtest.h>

/** The Linux machine on the rig, for one test: the rig's two sound cards, the USB testbed with
    the Pelvano plugged in, and a system bus that is not there unless the test brings one. The
    machine's observer is a recorder. */
class LinuxRigTest : public ::testing::Test
{
protected:
    explicit LinuxRigTest (AlsaRig::PelvanoLayout layout = {});
    ~LinuxRigTest() override;

    void SetUp() override;

    platform::LinuxMachine& startMachine (std::unique_ptr<platform::AudioGraph> graph = nullptr);
    platform::LinuxMachine& startMachine (platform::LinuxMachine::GraphConnection connectGraph);
    void stopMachine();

    /** The device of that name in the machine's list; 0 when it is not listed. */
    platform::ObjectId findDevice (const std::string& name);
    std::vector<platform::ObjectId> listDevices();

    platform::Status read (platform::ObjectId object, std::uint32_t selector, std::uint32_t scope, std::uint32_t element, platform::PropertyValue& value);
    platform::Status write (platform::ObjectId object, std::uint32_t selector, std::uint32_t scope, std::uint32_t element, const platform::PropertyValue& value);

    /** A channel's volume in dB or as the scalar; NaN when it cannot be read. */
    float readDecibels (platform::ObjectId object, std::uint32_t channel);
    float readScalar (platform::ObjectId object, std::uint32_t channel);
    platform::Status writeDecibels (platform::ObjectId object, std::uint32_t channel, float decibels);

    /** Waits until amixer reads this volume on the channel (from 1). */
    bool waitForAmixerDb (std::uint32_t channel, float decibels);

    static constexpr int timeoutMs = 10000;

    juce::File root;
    AlsaRig alsa;
    UsbTestbed usb;
    MachineRecorder recorder;
    std::shared_ptr<platform::LinuxMachine> machine;
};
