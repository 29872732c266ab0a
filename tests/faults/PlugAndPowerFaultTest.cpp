#include "panel/PanelTest.h"

#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

#include <iostream>

namespace
{
/** Prints a measured figure and keeps it in the test's XML record. */
void recordFigure (const std::string& name, const juce::String& value)
{
    std::cout << "[ figure   ] " << name << ": " << value << std::endl;
    ::testing::Test::RecordProperty (name, value.toStdString());
}

class PlugAndPowerFaults : public PanelTest
{
protected:
    /** A fault's step may take longer than the fixture's usual one: this wait is the one used here. */
    static constexpr int livenessTimeoutMs = 20000;

    void plug() { pelvanoHid = machine->attachUsbDevice (platform::pelvanoUsbDevice()); }
    void unplug() { machine->detachUsbDevice (pelvanoHid); }

    bool waitUntilShown (bool shown)
    {
        return pumpUntil ([this, shown]
                          { return panel->mute1->isVisible() == shown && (gOutAudioObjectID != 0) == shown; },
                          livenessTimeoutMs);
    }

    /** Plugged in and shown, then out again. */
    void plainCycle()
    {
        plug();
        ASSERT_TRUE (waitUntilShown (true));
        unplug();
        ASSERT_TRUE (waitUntilShown (false));
    }

    /** The audio side is not listed, so the binding goes through its attempts while the cable comes out. */
    void unplugDuringBinding()
    {
        machine->removeAudioDevice (pelvanoAudio);
        plug();
        unplug();
        pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
        ASSERT_TRUE (waitUntilShown (false));
    }

    /** Out and straight back in while the panel is still taking the controls down. */
    void plugDuringTeardown()
    {
        plug();
        ASSERT_TRUE (waitUntilShown (true));
        unplug();
        plug();
        ASSERT_TRUE (waitUntilShown (true));
        unplug();
        ASSERT_TRUE (waitUntilShown (false));
    }

    void expectControlsMatchTheInterface()
    {
        EXPECT_EQ (gOutAudioObjectID, pelvanoAudio);

        for (int channel = 1; channel <= 8; ++channel)
        {
            const auto* group = panel->sliderGroups[(channel - 1) / 2];
            const auto& fader = channel % 2 == 1 ? group->leftSlider : group->rightSlider;
            EXPECT_EQ ((float) fader.getValue(), deviceVolume (channel)) << "channel " << channel;
        }
    }
};

TEST_F (PlugAndPowerFaults, TwoHundredPlugCyclesIncludingUnplugDuringBindingAndPlugDuringTeardownEndWithMatchingControls)
{
    startPanel();
    unplug();
    ASSERT_TRUE (waitUntilShown (false));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    constexpr int cycles = 200;

    for (int cycle = 0; cycle < cycles && ! HasFatalFailure(); ++cycle)
    {
        switch (cycle % 3)
        {
            case 0:
                plainCycle();
                break;
            case 1:
                unplugDuringBinding();
                break;
            default:
                plugDuringTeardown();
                break;
        }
    }

    recordFigure ("plugCycles", juce::String (cycles) + " in " + juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1) + " s");

    plug();
    ASSERT_TRUE (waitUntilShown (true));
    settle();
    moveFader (panel->ch56->rightSlider, -30.0);
    expectControlsMatchTheInterface();
}

TEST_F (PlugAndPowerFaults, TheBoundAudioDeviceVanishingWhileTheCableStaysLeavesThePanelRunningAndItsStateForTheReturn)
{
    machine->setOutputSignal (platform::OutputSignal::tone);
    const auto otherDevice = machine->addAudioDevice (platform::builtInAudioDevice());
    startPanel();
    moveFader (panel->ch12->leftSlider, -20.0);
    ASSERT_TRUE (pumpUntil ([this]
                            { return panel->levelMeters[4]->level == 126; },
                            livenessTimeoutMs))
        << "a full-scale tone fills channel 5's bar";

    // The audio side goes (its driver was reset, say) while the interface stays on the bus.
    machine->removeAudioDevice (pelvanoAudio);
    const auto otherDeviceBefore = machine->findAudioDevice (otherDevice)->outputVolumesDb;

    EXPECT_TRUE (pumpUntil ([this]
                            { return panel->levelMeters[4]->level == 0; },
                            livenessTimeoutMs))
        << "a device that is gone plays nothing";

    // The user goes on: the controls answer, though nothing takes the writes.
    moveFader (panel->ch34->rightSlider, -12.0); // and the linked left fader
    click (*panel->mute7);
    panel->getMenuForIndex (1, "Config");
    settle();

    EXPECT_TRUE (panel->mute1->isVisible());
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), -20.0);
    EXPECT_EQ (panel->ch34->leftSlider.getValue(), -12.0);
    EXPECT_EQ (panel->dbLabels[3]->getText(), "-12.0 dB");
    EXPECT_TRUE (panel->mute8->getToggleState());
    EXPECT_EQ (machine->findAudioDevice (otherDevice)->outputVolumesDb, otherDeviceBefore) << "no write went to another device";
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: ") << "a device that is gone has no rate";

    // It comes back as a new device, and the cable is plugged in again: the panel's state goes to it.
    pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
    unplug();
    ASSERT_TRUE (waitUntilShown (false));
    plug();
    ASSERT_TRUE (waitUntilShown (true));
    settle();

    EXPECT_EQ (gOutAudioObjectID, pelvanoAudio);
    EXPECT_EQ (deviceVolume (1), -20.0f);
    EXPECT_EQ (deviceVolume (3), -12.0f);
    EXPECT_EQ (deviceVolume (4), -12.0f);
    EXPECT_TRUE (panel->mute7->getToggleState() && panel->mute8->getToggleState()) << "the mutes clicked meanwhile came back";
    EXPECT_EQ (deviceVolume (7), -63.5f);
    EXPECT_EQ (deviceVolume (8), -63.5f);
    EXPECT_TRUE (pumpUntil ([this]
                            { return panel->levelMeters[4]->level == 126; },
                            livenessTimeoutMs))
        << "the meters follow the new device";
}

TEST_F (PlugAndPowerFaults, AHundredSleepWakeCyclesAreEachAllowedAndNothingHangs)
{
    startPanel();
    constexpr int cycles = 100;
    double longestWaitMs = 0.0;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto asked = juce::Time::getMillisecondCounterHiRes();

        // The power changes are delivered through the message thread, so it keeps running while they wait.
        if (cycle % 10 == 0)
        {
            const auto allowedBefore = machine->getAllowedPowerChanges();
            machine->querySleep();
            ASSERT_TRUE (pumpUntil ([this, allowedBefore]
                                    { return machine->getAllowedPowerChanges() > allowedBefore; },
                                    livenessTimeoutMs));
        }

        machine->sleep();
        ASSERT_TRUE (pumpUntil ([this]
                                { return machine->isAsleep(); },
                                livenessTimeoutMs));
        longestWaitMs = juce::jmax (longestWaitMs, juce::Time::getMillisecondCounterHiRes() - asked);
        machine->wake();
        ASSERT_TRUE (pumpUntil ([this]
                                { return ! machine->isAsleep(); },
                                livenessTimeoutMs));
    }

    machine->waitForPowerChanges();
    recordFigure ("longestSleepAllowanceMs", juce::String (longestWaitMs, 1));
    EXPECT_EQ (machine->getAllowedPowerChanges(), cycles + cycles / 10);
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);

    settle();
    EXPECT_TRUE (panel->mute1->isVisible());
    moveFader (panel->ch12->leftSlider, -8.0);
    expectControlsMatchTheInterface();
}

TEST_F (PlugAndPowerFaults, ASleepRequestedWhileTheBindingIsStillTryingIsAllowed)
{
    // Pauses take real time here, so the five binding attempts are still running when the sleep comes.
    machine = std::make_shared<platform::SimulatedMachine> (platform::SimulatedMachine::Options { true, 30000 });
    machine->addAudioDevice (platform::builtInAudioDevice());
    platform::setMachine (machine);
    startPanel();

    plug();
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    machine->sleep();
    ASSERT_TRUE (pumpUntil ([this]
                            { return machine->isAsleep(); },
                            livenessTimeoutMs));
    recordFigure ("sleepAllowanceDuringBindingMs", juce::String (juce::Time::getMillisecondCounterHiRes() - asked, 1));
    machine->waitForPowerChanges();
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);

    machine->wake();
    pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
    unplug();
    plug();
    EXPECT_TRUE (waitUntilShown (true));
}
} // namespace
