/*
 * Puts the property listener under load from two sides, to show that reports keep arriving without
 * a deadlock. A second thread changes volumes as another program would, while the message thread
 * writes volumes and rates and pumps its loop. The receiver's handler takes the message thread's
 * lock for each report, so it can proceed only when that loop gets to run.
 */
#include "support/DeviceTest.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
constexpr int changesByAnotherProgram = 4000;
constexpr juce::uint32 livenessTimeoutMs = 120000;

/** What the panel does on a change report: take the message thread, then read a volume. */
void handleLikeThePanel (Quor_CallbackEvent)
{
    const juce::MessageManagerLock messageThreadHeld;
    const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 1 };
    Float32 decibels = 0.0f;
    UInt32 size = sizeof (decibels);
    AudioObjectGetPropertyData (gOutAudioObjectID, &address, 0, nullptr, &size, &decibels);
}

/** The panel's own writes: whole decibels, so they never equal another program's values. */
void writeFromThePanel (int step)
{
    // Channels count from 1, so the steps go round 1 to 8.
    const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (1 + step % 8) };
    const auto decibels = (Float32) - (step % 60);
    AudioObjectSetPropertyData (gOutAudioObjectID, &address, 0, nullptr, sizeof (decibels), &decibels);

    // Every twentieth step also switches the rate: steps 0 and 40 ask for 44100, steps 20 and 60
    // for 48000.
    if (step % 20 == 0)
        hw_setSampleRate (step % 40 == 0 ? 44100.0 : 48000.0);
}

using ListenerThreading = DeviceTest;

TEST_F (ListenerThreading, DeliversThousandsOfChangesWhileTheMessageThreadWritesVolumesAndRates)
{
    const auto pelvano = addPelvanoAudio();
    bind();
    receiver.setHandler (handleLikeThePanel);

    // Quarter decibels, so that each write changes its channel.
    std::thread anotherProgram ([this, pelvano]
                                {
                                    for (int i = 0; i < changesByAnotherProgram; ++i)
                                        machine->setOutputVolumeDb (pelvano, (std::uint32_t) (1 + i % 8), -(float) (i % 90) - 0.25f); });

    const auto deadline = juce::Time::getMillisecondCounter() + livenessTimeoutMs;
    int step = 0;

    while (receiver.count (DevicePropertyChanged) < changesByAnotherProgram && juce::Time::getMillisecondCounter() < deadline)
    {
        writeFromThePanel (step++);
        pumpMessages (1);
    }

    // The thread is joined even when the deadline ended the loop, because destroying a std::thread
    // that is still joinable terminates the program.
    anotherProgram.join();

    EXPECT_GE (receiver.count (DevicePropertyChanged), changesByAnotherProgram);
    EXPECT_GT (step, 0);
}
} // namespace
