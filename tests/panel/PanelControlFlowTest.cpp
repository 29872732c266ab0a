/*
 * Works the panel's controls as a user would and compares what follows on the simulated device, in
 * the labels and in the stored settings. The fixture starts a panel and gives the eight channels
 * distinct fader values, which the tests then rely on as numbers. Parameterised tables cover the
 * mutes with their links, the master's moves there and back, and its read-outs. The last two tests
 * take hold of the guard around the panel's own writes, and stop its timer so that the next step
 * meets it open.
 */
#include "PanelTest.h"

#include <functional>

namespace
{
constexpr float floorDb = -63.5f;

class PanelControlFlow : public PanelTest
{
protected:
    void SetUp() override
    {
        storeSettings ({});
        startPanel();

        // Distinct fader values, so that a channel written with its fader shows which one; the
        // pairs are unlinked meanwhile, or each move would carry its partner along.
        for (int g = 0; g < 4; ++g)
        {
            panel->linkButtons[g]->setToggleState (false, juce::dontSendNotification);
            // Channel n ends at -2n: the left faders get -2, -6, -10 and -14, the right ones -4,
            // -8, -12 and -16.
            moveFader (panel->sliderGroups[g]->leftSlider, -2.0 - 4 * g);
            moveFader (panel->sliderGroups[g]->rightSlider, -4.0 - 4 * g);
            // Linked again without a notification, so that the button's click handling does not
            // run and the pair keeps its two different values.
            panel->linkButtons[g]->setToggleState (true, juce::dontSendNotification);
        }
    }

    std::vector<bool> muteStates() const
    {
        std::vector<bool> states;

        for (auto* mute : panel->muteButtons)
            states.push_back (mute->getToggleState());

        return states;
    }

    // Index 0 to 7 is channel 1 to 8; 8 and 9 are the left and right master mute.
    juce::ImageButton& mute (int index) const { return *panel->muteButtons[index]; }

    float faderValue (int channel) const
    {
        // Two channels share a group and the odd one is on the left: channel 5 gives (5 - 1) / 2 =
        // 2 and the left slider, channel 6 the same group and the right one.
        const auto& group = *panel->sliderGroups[(channel - 1) / 2];
        return (float) (channel % 2 == 1 ? group.leftSlider : group.rightSlider).getValue();
    }
};

TEST_F (PanelControlFlow, MovingAFaderWritesItsValueToTheChannelAndItsLabel)
{
    EXPECT_EQ (deviceVolume (5), -10.0f);
    EXPECT_EQ (deviceVolume (6), -12.0f);
    EXPECT_EQ (panel->dbLabels[4]->getText(), "-10.0 dB");
}

//==============================================================================
struct MuteClickCase
{
    const char* description;
    int clickedIndex;
    const char* linkName;
    bool linkOn;
    std::vector<bool> expectedMutes; // mute1 … mute8, muteMasterL, muteMasterR
};

class MuteClicks : public PanelControlFlow, public ::testing::WithParamInterface<MuteClickCase>
{
};

TEST_P (MuteClicks, SwitchTheirPairOrSideAndDriveEveryMutedChannelToTheFloor)
{
    const auto& c = GetParam();
    findButton (c.linkName).setToggleState (c.linkOn, juce::dontSendNotification);

    click (mute (c.clickedIndex));
    EXPECT_EQ (muteStates(), c.expectedMutes);

    for (int channel = 1; channel <= 8; ++channel)
    {
        // A channel is silent when its own mute or its side's master mute is on. For channel 4
        // these are entries 3 and 8 + 3 % 2 = 9, the right master.
        const auto muted = c.expectedMutes[(size_t) channel - 1] || c.expectedMutes[(size_t) (8 + (channel - 1) % 2)];
        EXPECT_EQ (deviceVolume (channel), muted ? floorDb : faderValue (channel)) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, MuteClicks,
    ::testing::Values (
        MuteClickCase { "linkedChannel", 2, "link34", true, { false, false, true, true, false, false, false, false, false, false } },
        MuteClickCase { "unlinkedChannel", 2, "link34", false, { false, false, true, false, false, false, false, false, false, false } },
        MuteClickCase { "linkedMaster", 8, "linkMaster", true, { true, true, true, true, true, true, true, true, true, true } },
        MuteClickCase { "unlinkedMasterLeft", 8, "linkMaster", false, { true, false, true, false, true, false, true, false, true, false } },
        MuteClickCase { "unlinkedMasterRight", 9, "linkMaster", false, { false, true, false, true, false, true, false, true, false, true } }),
    [] (const auto& info)
    { return std::string (info.param.description); });

// The expected -6 and -8 are the values the fixture gave channels 3 and 4, so muting must leave
// the faders themselves alone.
TEST_F (PanelControlFlow, ALinkedPairUnmutedAgainGetsItsFaderValuesBack)
{
    click (mute (2));
    click (mute (2));

    EXPECT_FALSE (mute (3).getToggleState());
    EXPECT_EQ (deviceVolume (3), -6.0f);
    EXPECT_EQ (deviceVolume (4), -8.0f);
}

TEST_F (PanelControlFlow, AChannelUnmutedUnderItsSidesMasterMuteStaysAtTheFloor)
{
    // Both links are off, so that only the right side is muted and the later click on channel 2's
    // mute leaves channel 1 out.
    panel->linkMaster->setToggleState (false, juce::dontSendNotification);
    panel->link12->setToggleState (false, juce::dontSendNotification);
    click (*panel->muteMasterR);
    ASSERT_TRUE (mute (1).getToggleState());

    click (mute (1));

    EXPECT_FALSE (mute (1).getToggleState());
    EXPECT_EQ (deviceVolume (2), floorDb);
}

TEST_F (PanelControlFlow, EveryMuteClickStoresAllTenMuteKeys)
{
    // With the keys gone, a value found afterwards can only have been stored since, including the
    // nine that read false.
    for (auto* button : panel->muteButtons)
        panel->appProperties.getUserSettings()->removeValue (button->getName());

    panel->link56->setToggleState (false, juce::dontSendNotification);
    click (mute (4));

    for (int i = 0; i < panel->muteButtons.size(); ++i)
        EXPECT_EQ (storedValue (mute (i).getName()), i == 4 ? "true" : "false") << mute (i).getName();
}

TEST_F (PanelControlFlow, ALinkClickWritesNothingToTheDeviceAndIsStored)
{
    const auto writesBefore = countVolumeWrites();

    click (*panel->link34);

    EXPECT_FALSE (panel->link34->getToggleState());
    EXPECT_EQ (countVolumeWrites(), writesBefore);
    EXPECT_EQ (storedValue ("link34"), "false");
}

TEST_F (PanelControlFlow, AMutedChannelsLabelKeepsItsFaderValue)
{
    panel->link12->setToggleState (false, juce::dontSendNotification);
    click (mute (0));
    // Moved while muted: the label follows the fader to -20 while the device must stay at the
    // floor.
    moveFader (panel->ch12->leftSlider, -20.0);

    EXPECT_EQ (panel->dbLabels[0]->getText(), "-20.0 dB");
    EXPECT_EQ (deviceVolume (1), floorDb);
}

//==============================================================================
enum class Meanwhile
{
    nothing,
    theUserMovesTheChannel,
    anotherProgramChangesTheChannel
};

struct MasterRoundTripCase
{
    const char* name;
    double channelOne;
    // Offset in dB from the master's start at -20, not a position: 3.0 sends it to -17.
    double masterAway;
    Meanwhile meanwhile;
    double expectedChannelOne;
};

class MasterRoundTrips : public PanelControlFlow, public ::testing::WithParamInterface<MasterRoundTripCase>
{
};

// The master goes from -20 to -20 + masterAway and back; channel 1 starts at channelOne.
TEST_P (MasterRoundTrips, AMoveAndItsReverseLeaveEveryChannelWhereItWasUnlessItMovedMeanwhile)
{
    const auto& c = GetParam();
    auto& master = panel->masterSlider->leftSlider;
    // The master is placed first because its moves shift the channels too; channel 1 then gets its
    // start value, unlinked so that channel 2 is not dragged along.
    moveFader (master, -20.0);
    panel->link12->setToggleState (false, juce::dontSendNotification);
    moveFader (panel->ch12->leftSlider, c.channelOne);
    panel->link12->setToggleState (true, juce::dontSendNotification);

    std::vector<float> before;

    for (int channel = 1; channel <= 8; ++channel)
        before.push_back (faderValue (channel));

    moveFader (master, -20.0 + c.masterAway);

    // The master is at -30 in both of these cases, so its return adds 10: a channel moved to -60
    // must end at -50, one changed to -40 at -30.
    if (c.meanwhile == Meanwhile::theUserMovesTheChannel)
        moveFader (panel->ch12->leftSlider, -60.0);
    else if (c.meanwhile == Meanwhile::anotherProgramChangesTheChannel)
    {
        // Past the arrival's restore window, so the panel takes the change instead of answering it.
        waitPastTheArrivalRestore();
        changeVolumeAsAnotherProgram (1, -40.0f);
        settle();
    }

    moveFader (master, -20.0);

    EXPECT_EQ (faderValue (1), (float) c.expectedChannelOne);
    EXPECT_EQ (deviceVolume (1), (float) c.expectedChannelOne);
    EXPECT_EQ (panel->dbLabels[0]->getText(), juce::String (c.expectedChannelOne, 1) + " dB");

    // Compared only without interference, as a user's move of channel 1 also carries its linked
    // partner, channel 2.
    if (c.meanwhile == Meanwhile::nothing)
    {
        for (int channel = 1; channel <= 8; ++channel)
            EXPECT_EQ (faderValue (channel), before[(size_t) channel - 1]) << "channel " << channel;
    }
}

// The first three cases push channel 1 past an end of its range. From -1.5 a rise of 3 would give
// 1.5, and from -30 a fall of 40 would give -70, below the floor of -63.5. The clamped position
// alone could not lead back to the start, so the panel has to keep more than that.
INSTANTIATE_TEST_SUITE_P (
    Table, MasterRoundTrips,
    ::testing::Values (MasterRoundTripCase { "FullyDownStaysFullyDown", -63.5, -10.0, Meanwhile::nothing, -63.5 },
                       MasterRoundTripCase { "PushedAgainstTheTopComesBackBelowIt", -1.5, 3.0, Meanwhile::nothing, -1.5 },
                       MasterRoundTripCase { "PushedFarBelowTheFloorComesBack", -30.0, -40.0, Meanwhile::nothing, -30.0 },
                       MasterRoundTripCase { "MovedByTheUserStartsFromThere", -63.5, -10.0, Meanwhile::theUserMovesTheChannel, -50.0 },
                       MasterRoundTripCase { "ChangedByAnotherProgramStartsFromThere", -63.5, -10.0, Meanwhile::anotherProgramChangesTheChannel, -30.0 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

struct MasterLabelCase
{
    const char* name;
    double master;
    const char* expected;
};

class MasterLabels : public PanelControlFlow, public ::testing::WithParamInterface<MasterLabelCase>
{
};

// The same form as the channels' read-outs, as after an arrival.
TEST_P (MasterLabels, ShowTheMastersValueAfterAMove)
{
    moveFader (panel->masterSlider->leftSlider, GetParam().master);
    EXPECT_EQ (panel->masterDbLabelLeft->getText(), GetParam().expected);
    EXPECT_EQ (panel->masterDbLabelRight->getText(), GetParam().expected) << "the linked master moves both";
}

INSTANTIATE_TEST_SUITE_P (Table, MasterLabels,
                          ::testing::Values (MasterLabelCase { "Floor", -63.5, "-63.5 dB" }, MasterLabelCase { "Minus10", -10.0, "-10.0 dB" }, MasterLabelCase { "Top", 0.0, "0.0 dB" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST_F (PanelControlFlow, EveryBatchOfWritesStartsTheGuardAgainFromItsOwnWrites)
{
    const std::vector<std::pair<const char*, std::function<void()>>> batches {
        { "a fader move", [this]
          { moveFader (panel->ch12->leftSlider, -31.0); } },
        { "a master move", [this]
          { moveFader (panel->masterSlider->leftSlider, -3.0); } },
        { "a mute click", [this]
          { click (mute (2)); } },
    };

    for (const auto& [what, batch] : batches)
    {
        // A guard left open with no countdown running, as a batch inside an earlier one finds it:
        // only the new batch can start the countdown that closes it.
        panel->stopTimer (MainComponent::ownWriteGuardTimer);
        panel->ownWritePending = true;
        batch();
        // Checked straight after the batch, so moveFader and click must not return before the
        // countdown has closed the guard.
        EXPECT_FALSE (panel->ownWritePending) << what << " started no countdown of its own";
    }
}

TEST_F (PanelControlFlow, AChangeByAnotherProgramDuringTheGuardIsNotRead)
{
    // Set directly instead of through moveFader, which would return with the guard already closed.
    panel->ch12->leftSlider.setValue (-30.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([this]
                            { return panel->ownWritePending; },
                            10000));

    // Held open, so that the change surely lands inside the guard.
    panel->stopTimer (MainComponent::ownWriteGuardTimer);
    const auto readsBefore = countVolumeReads();

    changeVolumeAsAnotherProgram (5, -20.0f);

    EXPECT_EQ (countVolumeReads(), readsBefore);
    EXPECT_FALSE (panel->isTimerRunning (MainComponent::faderFollowUpTimer));
    // Longer than the follow-up's 100 ms, so that a late one would still show; channel 5 keeps the
    // fixture's -10.
    pumpMessages (150);
    EXPECT_EQ (panel->ch56->leftSlider.getValue(), -10.0);
}
} // namespace
