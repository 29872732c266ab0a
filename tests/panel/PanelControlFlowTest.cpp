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
            moveFader (panel->sliderGroups[g]->leftSlider, -2.0 - 4 * g);
            moveFader (panel->sliderGroups[g]->rightSlider, -4.0 - 4 * g);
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

    juce::ImageButton& mute (int index) const { return *panel->muteButtons[index]; }

    float faderValue (int channel) const
    {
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
    moveFader (panel->ch12->leftSlider, -20.0);

    EXPECT_EQ (panel->dbLabels[0]->getText(), "-20.0 dB");
    EXPECT_EQ (deviceVolume (1), floorDb);
}

//==============================================================================
TEST_F (PanelControlFlow, AMasterMoveClampsAtTheTopAndDoesNotGiveBackTheLostOffset)
{
    panel->linkMaster->setToggleState (false, juce::dontSendNotification);
    const auto base = panel->masterSlider->leftSlider.getValue() - 3.0;
    moveFader (panel->masterSlider->leftSlider, base);
    moveFader (panel->ch12->leftSlider, -1.5);

    moveFader (panel->masterSlider->leftSlider, base + 3.0);
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), 0.0);
    EXPECT_EQ (deviceVolume (1), 0.0f);

    moveFader (panel->masterSlider->leftSlider, base);
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), -3.0);
    EXPECT_EQ (deviceVolume (1), -3.0f);
    EXPECT_EQ (panel->dbLabels[0]->getText(), "-3.0 dB");
}

struct MasterLabelCase
{
    double master;
    const char* expected;
};

class MasterLabels : public PanelControlFlow, public ::testing::WithParamInterface<MasterLabelCase>
{
};

TEST_P (MasterLabels, ShowTheDistanceBelowTheTopOfTheRangeAfterAMove)
{
    moveFader (panel->masterSlider->leftSlider, GetParam().master);
    EXPECT_EQ (panel->masterDbLabelLeft->getText(), GetParam().expected);
    EXPECT_EQ (panel->masterDbLabelRight->getText(), GetParam().expected) << "the linked master moves both";
}

INSTANTIATE_TEST_SUITE_P (Table, MasterLabels,
                          ::testing::Values (MasterLabelCase { -63.5, "63.5 dB" }, MasterLabelCase { -10.0, "10.0 dB" }));

TEST_F (PanelControlFlow, AMasterAtTheTopOfItsRangeReadsZero)
{
    moveFader (panel->masterSlider->leftSlider, -6.0);
    moveFader (panel->masterSlider->leftSlider, 0.0);
    EXPECT_EQ (panel->masterDbLabelLeft->getText(), "0.0 dB");
}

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
        EXPECT_FALSE (panel->ownWritePending) << what << " started no countdown of its own";
    }
}

TEST_F (PanelControlFlow, AChangeByAnotherProgramDuringTheGuardIsNotRead)
{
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
    pumpMessages (150);
    EXPECT_EQ (panel->ch56->leftSlider.getValue(), -10.0);
}
} // namespace
