#include "PanelTest.h"

#include "support/MessageLoop.h"

#include <atomic>
#include <thread>

namespace
{
class PanelDeviceEvents : public PanelTest
{
protected:
    /** A fault's step may take longer than the fixture's usual one: this wait is the one used here. */
    static constexpr int livenessTimeoutMs = 20000;
};

TEST_F (PanelDeviceEvents, EventsArrivingFromAnotherThreadWhileThePanelIsDestroyedNeverReachIt)
{
    startPanel();
    void* const context = panel.get();
    std::atomic<bool> destroyed { false }, done { false };
    std::atomic<int> sentAfterDestruction { 0 };
    const auto readsBefore = countVolumeReads();

    std::thread sender ([&]
                        {
        // Both the listener's path and the direct one, until well after the panel has gone.
        while (sentAfterDestruction < 50)
        {
            MainComponent::OnApiCallback (context, nullptr, DevicePropertyChanged);
            machine->setOutputVolumeDb (pelvanoAudio, 6, (float)(-(sentAfterDestruction % 40)));

            if (destroyed)
                ++sentAfterDestruction;
        }

        done = true; });

    // A change that reaches the panel makes it read the interface's volumes.
    EXPECT_TRUE (pumpUntil ([&]
                            { return countVolumeReads() > readsBefore; },
                            livenessTimeoutMs))
        << "the events reached the panel while it lived";

    // No event is being handled now: they are handled only while this thread lets them in.
    panel = nullptr;
    destroyed = true;
    const auto readsAtDestruction = countVolumeReads();

    EXPECT_TRUE (pumpUntil ([&]
                            { return done.load(); },
                            livenessTimeoutMs));
    sender.join();
    pumpMessages (200);

    EXPECT_EQ (sentAfterDestruction.load(), 50);
    EXPECT_EQ (countVolumeReads(), readsAtDestruction) << "an event reached the destroyed panel";
}
} // namespace
