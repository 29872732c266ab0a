#pragma once

#include "RecordingEventReceiver.h"
#include "device/RegisterDeviceCallBacksMac.h"
#include "machines/simulated/SimulatedDevices.h"
#include "support/RecordingMachine.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

/** A machine whose pauses take no real time, put under the platform calls for one test, with a
    recording receiver in the descriptor and no binding left from earlier tests. */
class DeviceTest : public ::testing::Test
{
protected:
    DeviceTest();
    ~DeviceTest() override;

    platform::ObjectId addPelvanoAudio();
    platform::ObjectId addAudioDevice (const std::string& name, std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs);
    std::uint64_t attachPelvanoHid();

    /** The plug algorithm's binding call, with the descriptor's names. */
    void bind();

    /** Waits for the change of the given event count, with a generous bound for liveness. */
    bool waitForCount (Quor_CallbackEvent event, int count);

    /** The property changes reported once every change made so far has been delivered. It finds
        that moment by changing channel 8 of the object as another program and waiting for that
        report, which the layer delivers after all earlier ones; that report is not counted. */
    int countSettledPropertyChanges (platform::ObjectId object);

    /** Runs every message posted so far. */
    static void runPostedMessages();

    std::shared_ptr<platform::SimulatedMachine> machine;
    std::shared_ptr<RecordingMachine> calls; // the machine as the platform calls it
    RecordingEventReceiver receiver;

private:
    static OSStatus countFlush (AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* counter);

    float flushVolume = -10.0f;
    std::atomic<int> flushesSeen { 0 };
};
