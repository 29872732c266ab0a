/*
 * Feeds the panel the interface's events and checks how its controls, meters, stored settings and
 * the device come back into agreement. Settings are stored before the start, because the arrival
 * applies them; events then come through the simulated machine or by a direct call of
 * OnApiCallback. A change by another program is followed only after waitPastTheArrivalRestore, as
 * an earlier one is answered with the stored state. A change that was read is acted on later by a
 * follow-up timer, and one group of tests holds that timer to fix its order against a user's move.
 */
#include "PanelTest.h"

#include "support/MessageLoop.h"

namespace
{
class PanelDeviceEvents : public PanelTest
{
};

// Turns a braced list of pairs into the settings to store; a key given twice keeps its last value.
juce::StringPairArray faders (std::initializer_list<std::pair<const char*, const char*>> entries)
{
    juce::StringPairArray values;

    for (const auto& [key, value] : entries)
        values.set (key, value);

    return values;
}

//==============================================================================
TEST_F (PanelDeviceEvents, ArrivalPlacesTheMasterAtTheLoudestChannelOfEachSide)
{
    // Left has -10, -20, -63.5 and -5, so its loudest is -5; right has -30, -1, -63.5 and -63.5,
    // so its loudest is -1.
    storeSettings (faders ({ { "CH12Left", "-10" }, { "CH34Left", "-20" }, { "CH56Left", "-63.5" }, { "CH78Left", "-5" }, { "CH12Right", "-30" }, { "CH34Right", "-1" }, { "CH56Right", "-63.5" }, { "CH78Right", "-63.5" } }));
    startPanel();

    // Called on the message thread, to see the labels before the master's own message relabels them.
    MainComponent::OnApiCallback (panel.get(), nullptr, DeviceArrived);

    EXPECT_EQ (panel->masterSlider->leftSlider.getValue(), -5.0);
    EXPECT_EQ (panel->masterSlider->rightSlider.getValue(), -1.0);
    EXPECT_EQ (panel->masterDbLabelLeft->getText(), "-5.0 dB");
    EXPECT_EQ (panel->masterDbLabelRight->getText(), "-1.0 dB");
    EXPECT_EQ (panel->lastMasterLeft, -5.0);
    EXPECT_EQ (panel->lastMasterRight, -1.0);
    EXPECT_EQ (deviceVolume (4), -1.0f);
}

TEST_F (PanelDeviceEvents, TheMasterReadsOutItsValueAfterAStartAndAfterAReplugAsAfterADrag)
{
    // One channel per side is above the floor, so the read-outs -10.0 and -30.0 can only come from
    // channels 1 and 2.
    storeSettings (faders ({ { "CH12Left", "-10" }, { "CH12Right", "-30" }, { "CH34Left", "-63.5" }, { "CH34Right", "-63.5" }, { "CH56Left", "-63.5" }, { "CH56Right", "-63.5" }, { "CH78Left", "-63.5" }, { "CH78Right", "-63.5" } }));
    startPanel();

    EXPECT_EQ (panel->masterDbLabelLeft->getText(), "-10.0 dB") << "after the start";
    EXPECT_EQ (panel->masterDbLabelRight->getText(), "-30.0 dB") << "after the start";

    ASSERT_TRUE (replugTheInterface());

    EXPECT_EQ (panel->masterDbLabelLeft->getText(), "-10.0 dB") << "after the replug";
    EXPECT_EQ (panel->masterDbLabelRight->getText(), "-30.0 dB") << "after the replug";
}

// A search for the loudest channel that began at a value above the floor, such as 0, would fail
// here.
TEST_F (PanelDeviceEvents, ArrivalWithEveryFaderAtTheFloorPutsTheMasterThere)
{
    storeSettings (faders ({ { "CH12Left", "-63.5" }, { "CH34Left", "-63.5" }, { "CH56Left", "-63.5" }, { "CH78Left", "-63.5" }, { "CH12Right", "-63.5" }, { "CH34Right", "-63.5" }, { "CH56Right", "-63.5" }, { "CH78Right", "-63.5" } }));
    startPanel();

    EXPECT_EQ (panel->masterSlider->leftSlider.getValue(), -63.5);
    EXPECT_EQ (panel->masterSlider->rightSlider.getValue(), -63.5);
}

TEST_F (PanelDeviceEvents, AChannelMutedAtArrivalIsWrittenAtTheFloorWhileItsLabelKeepsItsFader)
{
    // Channel 3 is at -7 before the panel starts, so the floor found there later must have been
    // written.
    ASSERT_EQ (machine->setOutputVolumeDb (pelvanoAudio, 3, -7.0f), 0);
    // Both links are off, so mute3 leaves channel 4 to the right master mute, which itself leaves
    // the left side alone.
    storeSettings (faders ({ { "mute3", "true" }, { "link34", "false" }, { "muteMasterR", "true" }, { "linkMaster", "false" }, { "CH34Left", "-20" }, { "CH34Right", "-12" }, { "CH56Left", "-6" } }));
    startPanel();

    EXPECT_TRUE (panel->mute3->getToggleState());

    for (const auto channel : { 2, 3, 4, 6, 8 })
        EXPECT_EQ (deviceVolume (channel), -63.5f) << "channel " << channel;

    // Channel 1 has no stored fader and rests at 0, channel 5 is CH56Left; neither is muted.
    EXPECT_EQ (deviceVolume (1), 0.0f);
    EXPECT_EQ (deviceVolume (5), -6.0f);
    EXPECT_EQ (panel->dbLabels[2]->getText(), "-20.0 dB");
    EXPECT_EQ (panel->dbLabels[3]->getText(), "-12.0 dB");
}

TEST_F (PanelDeviceEvents, RemovalHidesTheControlsClearsTheRateAndDropsTheMeters)
{
    startPanel();
    const juce::int8 raw = 100;

    for (auto* meter : panel->levelMeters)
    {
        // Source and bar are set by hand, so that the null and the 0 expected below can only be
        // the removal's doing. The source is a local variable, so no meter may keep it past the
        // test.
        meter->setLevelSource (&raw);
        meter->level = 50;
    }

    machine->detachUsbDevice (pelvanoHid);
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! panel->mute1->isVisible(); },
                            10000));

    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: ");
    EXPECT_FALSE (panel->ch12->isVisible());
    EXPECT_TRUE (panel->dbLabels[0]->getText().isEmpty());

    for (auto* meter : panel->levelMeters)
    {
        EXPECT_EQ (meter->getLevelSource(), nullptr);
        EXPECT_EQ (meter->level, 0);
        EXPECT_FALSE (meter->isVisible());
    }
}

TEST_F (PanelDeviceEvents, ArrivalPointsEachMeterAtItsChannelsLevelAndTheBarsFollowIt)
{
    machine->setOutputSignal (platform::OutputSignal::tone);
    // Channel 2 at the floor makes the first two meters differ, so a meter reading the wrong
    // channel would show.
    storeSettings (faders ({ { "CH12Right", "-63.5" } }));
    startPanel();

    for (auto* meter : panel->levelMeters)
        ASSERT_NE (meter->getLevelSource(), nullptr);

    EXPECT_NE (panel->levelMeters[0]->getLevelSource(), panel->levelMeters[1]->getLevelSource());
    EXPECT_TRUE (pumpUntil ([this]
                            { return panel->levelMeters[0]->level == 126; },
                            10000))
        << "a full-scale tone fills the bar";
    EXPECT_EQ (panel->levelMeters[1]->level, 0) << "channel 2 sits at the floor";
}

TEST_F (PanelDeviceEvents, MetersRestAtSilenceAndLightAtTheFirstSoundAndAgainAfterTheNextSilence)
{
    startPanel();
    auto* const meter = panel->levelMeters[4];
    const auto allResting = [this]
    {
        return std::none_of (panel->levelMeters.begin(), panel->levelMeters.end(), [] (auto* m)
                             { return m->isPolling(); });
    };

    // The rounds start from rest; without this, a meter that never stopped polling would pass the
    // first light-up.
    ASSERT_TRUE (pumpUntil (allResting, 10000)) << "at silence no meter polls";

    // The second round shows that a meter wakes again after it has gone back to rest.
    for (auto round = 1; round <= 2; ++round)
    {
        machine->setOutputSignal (platform::OutputSignal::tone);
        EXPECT_TRUE (pumpUntil ([meter]
                                { return meter->level == 126; },
                                10000))
            << "round " << round << ": the first sound lights the meter";

        machine->setOutputSignal (platform::OutputSignal::silence);
        EXPECT_TRUE (pumpUntil ([meter, &allResting]
                                { return meter->level == 0 && allResting(); },
                                10000))
            << "round " << round << ": the bar falls and the meters rest";
    }
}

TEST_F (PanelDeviceEvents, RemovalStoresTheStateTheControlsHeld)
{
    startPanel();
    // Changed without notification, so no click or drag handling stores them; the values found
    // later come from the removal.
    panel->link78->setToggleState (false, juce::dontSendNotification);
    panel->ch78->rightSlider.setValue (-42.5, juce::dontSendNotification);

    machine->detachUsbDevice (pelvanoHid);
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! panel->mute1->isVisible(); },
                            10000));

    EXPECT_EQ (storedValue ("link78"), "false");
    EXPECT_EQ (storedValue ("CH78Right").getDoubleValue(), -42.5);
}

TEST_F (PanelDeviceEvents, AQuietPanelFollowsAnotherProgramsChangeWithoutWritingBack)
{
    startPanel();
    waitPastTheArrivalRestore();
    // The count is taken after the arrival's own writes, so an echo of the change would show as a
    // further write.
    const auto writesBefore = countVolumeWrites();

    changeVolumeAsAnotherProgram (5, -20.0f);
    settle();

    EXPECT_EQ (panel->ch56->leftSlider.getValue(), -20.0);
    EXPECT_EQ (panel->dbLabels[4]->getText(), "-20.0 dB");
    EXPECT_EQ (countVolumeWrites(), writesBefore);
}

TEST_F (PanelDeviceEvents, AVolumeRestoredByAnotherProgramRightAfterTheArrivalIsAnsweredWithTheStoredState)
{
    storeSettings (faders ({ { "CH12Left", "-30" } }));
    startPanel();

    // No wait here: both changes fall inside the restore window. Channel 1 goes back to its stored
    // -30, channel 6, with nothing stored, to 0.
    changeVolumeAsAnotherProgram (1, -23.9f);
    changeVolumeAsAnotherProgram (6, -23.9f);
    settle();

    EXPECT_EQ (deviceVolume (1), -30.0f);
    EXPECT_EQ (deviceVolume (6), 0.0f);
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), -30.0);
}

TEST_F (PanelDeviceEvents, EventCodesOutsideTheHandledOnesChangeNothing)
{
    startPanel();
    const auto stateBefore = panel->appProperties.getUserSettings()->getAllProperties().getDescription();

    for (auto event : { SystemWillSleep, SystemWillPowerOn, SystemHasPoweredOn, (Quor_CallbackEvent) 4 })
        MainComponent::OnApiCallback (panel.get(), nullptr, event);

    EXPECT_TRUE (panel->mute1->isVisible());
    EXPECT_FALSE (panel->isTimerRunning (MainComponent::faderFollowUpTimer));
    EXPECT_EQ (panel->appProperties.getUserSettings()->getAllProperties().getDescription(), stateBefore);
}

//==============================================================================
/** The follow-up of another program's change on a channel of CH34, muted or not. */
struct FollowUpCase
{
    const char* description;
    int channel;
    bool muted;
    // The volume the device has when the follow-up runs, whether the other program sets it or the
    // mute already has.
    float reported;
    double expectedFader;
    const char* expectedLabel;
    bool expectedMuted;
};

class FollowUps : public PanelTest, public ::testing::WithParamInterface<FollowUpCase>
{
};

TEST_P (FollowUps, MoveUnmutedFadersAndReleaseMutesThatWereRaised)
{
    const auto& c = GetParam();
    storeSettings (faders ({ { "CH34Left", "-20" }, { "CH34Right", "-20" }, { "link34", "false" } }));
    startPanel();
    waitPastTheArrivalRestore();
    auto& mute = *panel->muteButtons[c.channel - 1];
    // Holds for channels 3 and 4 only; a case for another channel would check the wrong fader.
    auto& fader = c.channel == 3 ? panel->ch34->leftSlider : panel->ch34->rightSlider;

    // The click writes the floor to the channel, which is what the first case reports: -63.5
    // equals -63.5, so channel 8 is set to -33 and brings the event.
    if (c.muted)
        click (mute);

    // A set to the value the device already holds reports nothing, so another channel carries the event.
    if (deviceVolume (c.channel) != c.reported)
        changeVolumeAsAnotherProgram (c.channel, c.reported);
    else
        changeVolumeAsAnotherProgram (8, -33.0f);

    settle();

    EXPECT_EQ (fader.getValue(), c.expectedFader);
    EXPECT_EQ (panel->dbLabels[c.channel - 1]->getText(), c.expectedLabel);
    EXPECT_EQ (mute.getToggleState(), c.expectedMuted);
}

// A muted channel found above the floor was raised by another program, so at -30 its mute goes off
// and the fader follows. At -80 the fader stops at -63.5 while the label reads -80.0.
INSTANTIATE_TEST_SUITE_P (
    Table, FollowUps,
    ::testing::Values (
        FollowUpCase { "mutedAtTheFloorStaysMuted", 3, true, -63.5f, -20.0, "-20.0 dB", true },
        FollowUpCase { "mutedButRaisedUnmutesAndTakesTheVolume", 3, true, -30.0f, -30.0, "-30.0 dB", false },
        FollowUpCase { "unmutedMoves", 4, false, -12.5f, -12.5, "-12.5 dB", false },
        FollowUpCase { "belowTheRangeClampsTheFaderButNotTheLabel", 4, false, -80.0f, -63.5, "-80.0 dB", false }),
    [] (const auto& info)
    { return std::string (info.param.description); });

TEST_F (PanelDeviceEvents, AValueBelowTheRangeIsRememberedByTheGroup)
{
    startPanel();
    waitPastTheArrivalRestore();
    changeVolumeAsAnotherProgram (2, -80.0f);
    settle();

    // The slider cannot hold -80 and stops at -63.5, so the group's own value is what keeps it.
    EXPECT_EQ (panel->ch12->rightValue, -80.0);
}

//==============================================================================
/** How another program's change of channel 5 and the user's move of CH12's left fader to −30
    interleave on the message thread, all within the 100 ms before the follow-up. */
enum class Interleaving
{
    // Made means that the slider was set, written that its posted write reached the device; read
    // means that the panel took in the volumes, with the follow-up still to come.
    changeReadThenMoveWritten,
    moveMadeThenChangeReadThenMoveWritten,
    changeReadThenMoveMadeThenFollowUpThenMoveWritten
};

struct InterleavingCase
{
    const char* description;
    Interleaving order;
};

class FollowUpAfterTheUsersMove : public PanelTest, public ::testing::WithParamInterface<InterleavingCase>
{
protected:
    /** Held, so that the follow-up runs exactly where the case puts it. */
    void holdTheFollowUp()
    {
        // An ASSERT in a helper leaves only the helper, so the test goes on after a failure here.
        ASSERT_TRUE (panel->isTimerRunning (MainComponent::faderFollowUpTimer)) << "the change was read";
        panel->stopTimer (MainComponent::faderFollowUpTimer);
    }

    void runTheFollowUp() { panel->timerCallback (MainComponent::faderFollowUpTimer); }

    /** Another program's change of channel 5, handled at once rather than pumped for: a pump on a
        loaded machine can outlast the follow-up's 100 ms and run it before it is held. */
    void changeChannel5AndReadIt()
    {
        ASSERT_EQ (machine->setOutputVolumeDb (pelvanoAudio, 5, -20.0f), 0);
        // The direct call must have started the follow-up timer by the time it returns, as
        // holdTheFollowUp checks for it next.
        MainComponent::OnApiCallback (panel.get(), nullptr, DevicePropertyChanged);
    }

    /** Moves the fader as the user does: its write is posted and lands on a later turn. */
    void moveAsTheUser() { panel->ch12->leftSlider.setValue (-30.0, juce::sendNotificationSync); }

    void waitForTheMovesWrite()
    {
        EXPECT_TRUE (pumpUntil ([this]
                                { return deviceVolume (1) == -30.0f; },
                                10000))
            << "the move reached the interface";
    }
};

TEST_P (FollowUpAfterTheUsersMove, NeverTakesBackAFaderThePanelHasWrittenSinceTheChange)
{
    startPanel();
    waitPastTheArrivalRestore();

    switch (GetParam().order)
    {
        case Interleaving::changeReadThenMoveWritten:
            // The read finds channel 1 at 0, before the move to -30. The follow-up then runs after
            // the write and must not move the fader back to that older value.
            changeChannel5AndReadIt();
            holdTheFollowUp();
            moveAsTheUser();
            waitForTheMovesWrite();
            runTheFollowUp();
            break;

        case Interleaving::moveMadeThenChangeReadThenMoveWritten:
            // The slider is already at -30 while the device still holds 0, so the change is read
            // with a value that the write on its way will replace.
            moveAsTheUser();
            ASSERT_EQ (deviceVolume (1), 0.0f) << "the write is still on its way";
            changeChannel5AndReadIt();
            holdTheFollowUp();
            waitForTheMovesWrite();
            runTheFollowUp();
            break;

        case Interleaving::changeReadThenMoveMadeThenFollowUpThenMoveWritten:
            // Here the follow-up runs between the move and its write, when the device still has 0
            // and only the slider shows -30.
            changeChannel5AndReadIt();
            holdTheFollowUp();
            moveAsTheUser();
            runTheFollowUp();
            waitForTheMovesWrite();
            break;
    }

    settle();
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), -30.0);
    EXPECT_EQ (panel->dbLabels[0]->getText(), "-30.0 dB");

    // Every fader shows what its channel holds, so the next write changes only what it moves.
    for (int channel = 1; channel <= 8; ++channel)
    {
        const auto& group = *panel->sliderGroups[(channel - 1) / 2];
        // An exact comparison of double and float works because 0, -20 and -30 need no rounding in
        // either.
        EXPECT_EQ ((channel % 2 == 1 ? group.leftSlider : group.rightSlider).getValue(), deviceVolume (channel)) << "channel " << channel;
    }

    moveFader (panel->ch78->rightSlider, -5.0);
    EXPECT_EQ (deviceVolume (1), -30.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Orders, FollowUpAfterTheUsersMove,
    ::testing::Values (InterleavingCase { "changeReadThenMoveWritten", Interleaving::changeReadThenMoveWritten },
                       InterleavingCase { "moveMadeThenChangeReadThenMoveWritten", Interleaving::moveMadeThenChangeReadThenMoveWritten },
                       InterleavingCase { "changeReadThenMoveMadeThenFollowUpThenMoveWritten", Interleaving::changeReadThenMoveMadeThenFollowUpThenMoveWritten }),
    [] (const auto& info)
    { return std::string (info.param.description); });

//==============================================================================
TEST_F (PanelDeviceEvents, AnEventWithNoContextDoesNothing)
{
    startPanel();
    // DeviceRemoved would hide the controls if it reached the panel, so a visible mute button
    // shows that it was dropped.
    MainComponent::OnApiCallback (nullptr, nullptr, DeviceRemoved);
    EXPECT_TRUE (panel->mute1->isVisible());
}
} // namespace
