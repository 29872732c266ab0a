#include "panel/PanelTest.h"

#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
// About a thousand changes a second: far beyond any program, still a rate to keep up with.
constexpr auto stormPause = std::chrono::milliseconds (1);

// The sanitizers make every turn of the panel several (AddressSanitizer) or many (ThreadSanitizer)
// times slower, and JUCE drains its message queue until it is empty, so a storm faster than the
// build can carry would keep a drag from ever getting its turn. There the storm keeps the same
// pressure relative to what the build can carry.
// GCC names a build's sanitizer with a macro, clang answers __has_feature.
#if defined(__has_feature)
#define PELVANO_HAS_FEATURE(feature) __has_feature (feature)
#else
#define PELVANO_HAS_FEATURE(feature) 0
#endif
#if defined(__SANITIZE_THREAD__) || PELVANO_HAS_FEATURE(thread_sanitizer)
constexpr auto stormPauseWhileDragging = std::chrono::milliseconds (10);
#elif defined(__SANITIZE_ADDRESS__) || PELVANO_HAS_FEATURE(address_sanitizer)
constexpr auto stormPauseWhileDragging = std::chrono::milliseconds (3);
#else
constexpr auto stormPauseWhileDragging = stormPause;
#endif

void recordFigure (const std::string& name, const juce::String& value)
{
    std::cout << "[ figure   ] " << name << ": " << value << std::endl;
    ::testing::Test::RecordProperty (name, value.toStdString());
}

/** Another program on a thread of its own, changing the interface's volumes until it is stopped. */
class ChangeStorm final
{
public:
    ChangeStorm (platform::SimulatedMachine& machineToUse, platform::ObjectId deviceToChange, std::chrono::milliseconds pauseToUse) :
        machine (machineToUse),
        device (deviceToChange),
        pause (pauseToUse),
        thread ([this]
                { run(); })
    {
    }

    ~ChangeStorm() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int getChanges() const { return changes; }

private:
    void run()
    {
        juce::Random random (3);

        while (running)
        {
            machine.setOutputVolumeDb (device, (std::uint32_t) random.nextInt ({ 1, 9 }), -0.5f * (float) random.nextInt (128));
            ++changes;
            std::this_thread::sleep_for (pause);
        }
    }

    platform::SimulatedMachine& machine;
    const platform::ObjectId device;
    const std::chrono::milliseconds pause;
    std::atomic<bool> running { true };
    std::atomic<int> changes { 0 };
    std::thread thread;
};

class PanelRaceFaults : public PanelTest
{
protected:
    /** A fault's step may take longer than the fixture's usual one: this wait is the one used here. */
    static constexpr int livenessTimeoutMs = 30000;
};

TEST_F (PanelRaceFaults, ThePanelDestroyedWhileTheListenersThreadDeliversEventsIsNeverTouchedAfterwards)
{
    constexpr int rounds = 20;

    for (int round = 0; round < rounds; ++round)
    {
        startPanel();
        ChangeStorm storm (*machine, pelvanoAudio, stormPause);

        // Arrivals and removals come from the listener's thread as well as property changes.
        std::thread plugger ([this, round]
                             {
            for (int i = 0; i < 3 + round % 4; ++i)
            {
                machine->detachUsbDevice (pelvanoHid);
                pelvanoHid = machine->attachUsbDevice (platform::pelvanoUsbDevice());
            } });

        pumpMessages (round % 5 * 10);
        panel = nullptr;

        // The threads may still be waiting for the message thread, so it keeps running until they end.
        std::atomic<bool> joined { false };
        std::thread joiner ([&]
                            {
            plugger.join();
            storm.stop();
            joined = true; });
        EXPECT_TRUE (pumpUntil ([&]
                                { return joined.load(); },
                                livenessTimeoutMs));
        joiner.join();
        pumpMessages (20);
    }

    startPanel();
    EXPECT_TRUE (panel->mute1->isVisible());
}

TEST_F (PanelRaceFaults, AnotherProgramsChangeStormWhileTheUserDragsFadersNeitherBlocksNorLeavesTheControlsAstray)
{
    startPanel();
    ChangeStorm storm (*machine, pelvanoAudio, stormPauseWhileDragging);
    double longestStepMs = 0.0;
    int steps = 0;

    for (int drag = 0; drag < 8; ++drag)
    {
        auto& fader = drag % 2 == 0 ? panel->sliderGroups[drag / 2]->leftSlider : panel->sliderGroups[drag / 2]->rightSlider;

        for (double decibels = 0.0; decibels >= -40.0; decibels -= 0.5, ++steps)
        {
            const auto before = juce::Time::getMillisecondCounterHiRes();
            fader.setValue (decibels, juce::sendNotificationSync);
            pumpMessages (1);
            longestStepMs = juce::jmax (longestStepMs, juce::Time::getMillisecondCounterHiRes() - before);
        }
    }

    storm.stop();
    recordFigure ("stormChanges", juce::String (storm.getChanges()));
    recordFigure ("dragSteps", juce::String (steps));
    recordFigure ("longestDragStepMs", juce::String (longestStepMs, 1));
    EXPECT_LT (longestStepMs, 2000.0) << "a drag step stalled";

    settle();

    // Once the storm is over, one quiet change per channel brings every fader in line with the interface.
    // The storm may have left a channel at the chosen value, and a set to the value held reports nothing.
    for (int channel = 1; channel <= 8; ++channel)
    {
        const auto quietValue = -1.0f * (float) channel;
        changeVolumeAsAnotherProgram (channel, deviceVolume (channel) == quietValue ? quietValue - 0.5f : quietValue);
    }

    settle();

    for (int channel = 1; channel <= 8; ++channel)
    {
        const auto* group = panel->sliderGroups[(channel - 1) / 2];
        const auto& fader = channel % 2 == 1 ? group->leftSlider : group->rightSlider;

        if (! panel->muteButtons[channel - 1]->getToggleState())
        {
            EXPECT_EQ ((float) fader.getValue(), deviceVolume (channel)) << "channel " << channel;
        }

        EXPECT_EQ (panel->dbLabels[channel - 1]->getText(), juce::String (fader.getValue(), 1) + " dB") << "channel " << channel;
    }
}
} // namespace
