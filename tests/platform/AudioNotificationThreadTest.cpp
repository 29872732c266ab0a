/*
 * Puts load on the reports: four threads write volumes of one simulated device at the same time,
 * and the test waits for at least as many listener calls as there were writes, 4000 in all. It
 * then checks that none of the calls ran on a writer's thread or on the test's own. Reports merged
 * into fewer calls would make the wait fail.
 */
#include "ListenerRecorder.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr int writers = 4;
constexpr int changesPerWriter = 1000;

TEST (AudioNotificationThread, CallsListenersOnItsOwnThreadWhileSeveralThreadsChangeTheDevice)
{
    const auto machine = std::make_shared<platform::SimulatedMachine>();
    platform::setMachine (machine);
    const auto pelvano = machine->addAudioDevice (platform::pelvanoAudioDevice());
    ListenerRecorder recorder;
    ASSERT_EQ (recorder.listenTo (pelvano), kAudioHardwareNoError);

    std::vector<std::thread> threads;
    std::vector<std::thread::id> writerIds;

    for (int w = 0; w < writers; ++w)
    {
        // Each writer owns two channels and alternates their values, so every write is a change.
        threads.emplace_back ([w, pelvano]
                              {
                                  for (int i = 0; i < changesPerWriter; ++i)
                                  {
                                      // Writer w uses channels 1 + 2w and 2 + 2w in turn, so the
                                      // last one, w = 3, has 7 and 8.
                                      const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (1 + 2 * w + i % 2) };
                                      // Each channel gets -1, -2, -1 and so on: i = 0 and i = 2
                                      // write -1 and then -2 to the same channel.
                                      const auto decibels = (Float32) -((i / 2) % 2 + 1);
                                      AudioObjectSetPropertyData (pelvano, &address, 0, nullptr, sizeof (decibels), &decibels);
                                  } });
        // The id is kept now, because a thread that has been joined no longer gives it.
        writerIds.push_back (threads.back().get_id());
    }

    for (auto& thread : threads)
        thread.join();

    ASSERT_TRUE (pumpUntil ([&]
                            { return recorder.countCalls() >= (size_t) (writers * changesPerWriter); },
                            60000));
    platform::setMachine (nullptr);

    for (const auto& call : recorder.getCalls())
    {
        EXPECT_EQ (std::count (writerIds.begin(), writerIds.end(), call.thread), 0);
        EXPECT_NE (call.thread, std::this_thread::get_id());
        EXPECT_EQ (call.readBackStatus, kAudioHardwareNoError);
    }
}
} // namespace
