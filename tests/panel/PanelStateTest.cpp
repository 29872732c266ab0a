/*
 * Runs the panel on a simulated interface while a second program, played by direct writes to the
 * simulated machine, changes output volumes, and checks that faders, labels, mutes, stored
 * settings and device volumes agree afterwards. Each test waits out the arrival restore first,
 * because until then the panel answers such a change with its stored state instead of following
 * it. Some tests hold the guard after the panel's own writes open, so that the foreign change is
 * heard but not yet read. Others restart the panel on an interface reset to 0 dB to see which
 * volumes it pushes back.
 */
#include "FailingVolumeReads.h"
#include "PanelTest.h"

#include "platform/MachineSelection.h"

namespace
{
/** What the panel keeps and writes when another program changes the interface too. */
class PanelState : public PanelTest
{
protected:
    juce::Slider& fader (int channel) const
    {
        // Channels count from 1 and two share a group: channel 7 gives (7 - 1) / 2 = 3 and, being
        // odd, the left slider; channel 8 gives group 3 and the right one.
        auto& group = *panel->sliderGroups[(channel - 1) / 2];
        return channel % 2 == 1 ? group.leftSlider : group.rightSlider;
    }

    juce::String label (int channel) const { return panel->dbLabels[channel - 1]->getText(); }

    /** Holds the guard that follows the panel's own writes open, as it is for 100 ms after
        each of them, so that a change by another program surely lands inside it. */
    void holdTheGuardOpen()
    {
        // The countdown is stopped so that it cannot clear the flag. A stopped timer also lets
        // settle() return while the guard is still held.
        panel->stopTimer (MainComponent::ownWriteGuardTimer);
        panel->ownWritePending = true;
    }

    /** Lets the held guard end as its countdown ends it. */
    void endTheGuard()
    {
        // Restarting the real timer at 1 ms runs the panel's own end-of-guard code, which reads
        // what was held back; clearing the flag here would skip that read.
        panel->startTimer (MainComponent::ownWriteGuardTimer, 1);
        settle();
    }

    /** Quits the panel and starts it again on an interface that lost its volumes meanwhile. */
    void restartOnAFreshInterface()
    {
        // The panel goes first: still running, it would take the resets below for another
        // program's changes and store them.
        panel = nullptr;

        // No caller expects 0 dB afterwards, so a volume that matches can only have been pushed by
        // the new panel.
        for (std::uint32_t channel = 1; channel <= 8; ++channel)
            machine->setOutputVolumeDb (pelvanoAudio, channel, 0.0f);

        startPanel();
    }
};

TEST_F (PanelState, AMutedChannelThatAnotherProgramRaisesTakesItsVolume)
{
    storeSettings ({ { "mute7", "true" }, { "mute8", "true" } });
    startPanel();
    waitPastTheArrivalRestore();
    ASSERT_EQ (deviceVolume (7), -63.5f);

    // -30 lies above the -63.5 dB a mute holds, which is what makes it count as a release; a
    // volume at or below the floor would leave the mute on.
    changeVolumeAsAnotherProgram (7, -30.0f);
    settle();

    EXPECT_FALSE (panel->mute7->getToggleState());
    EXPECT_EQ (fader (7).getValue(), -30.0);
    EXPECT_EQ (label (7), "-30.0 dB");
    EXPECT_EQ (storedValue ("CH78Left").getDoubleValue(), -30.0);
    EXPECT_TRUE (panel->mute8->getToggleState()) << "the other channel of the pair stays muted";
    EXPECT_EQ (deviceVolume (8), -63.5f);

    restartOnAFreshInterface();
    EXPECT_EQ (deviceVolume (7), -30.0f) << "the next start pushes what the interface played";
}

TEST_F (PanelState, AChannelMutedByTheMasterThatAnotherProgramRaisesIsReleasedAloneFromIt)
{
    // With the masters unlinked, the click concerns the left one alone, whose channels are 1, 3, 5
    // and 7.
    storeSettings ({ { "linkMaster", "false" } });
    startPanel();
    waitPastTheArrivalRestore();
    click (*panel->muteMasterL);
    ASSERT_EQ (deviceVolume (3), -63.5f);

    changeVolumeAsAnotherProgram (3, -30.0f);
    settle();

    // The master's mute cannot stay on over an audible channel, so it goes off and its remaining
    // channels are held by their own mutes instead.
    EXPECT_FALSE (panel->muteMasterL->getToggleState());
    EXPECT_FALSE (panel->mute3->getToggleState());
    EXPECT_EQ (fader (3).getValue(), -30.0);

    for (auto* mute : { panel->mute1.get(), panel->mute5.get(), panel->mute7.get() })
        EXPECT_TRUE (mute->getToggleState()) << mute->getName() << ": the master's other channels stay muted";

    moveFader (fader (3), -35.0);
    EXPECT_EQ (deviceVolume (3), -35.0f) << "a released channel follows its fader again";
    EXPECT_EQ (deviceVolume (1), -63.5f);
}

/** Volumes another program sets that no fader position holds. */
class VolumesNoFaderHolds : public PanelState, public ::testing::WithParamInterface<std::pair<const char*, float>>
{
};

TEST_P (VolumesNoFaderHolds, AreStoredAndPushedBackAsTheInterfaceHadThem)
{
    // -96 is below the lowest fader position, -63.5, and -20.3 falls between the half-decibel
    // steps -20.5 and -20.0, so a volume taken back from the fader would differ from this one.
    const auto volume = GetParam().second;
    startPanel();
    waitPastTheArrivalRestore();
    // Unlinks the pair, as a linked partner would carry channel 5 along when fader 6 moves.
    click (*panel->link56);

    changeVolumeAsAnotherProgram (5, volume);
    settle();
    EXPECT_EQ (label (5), juce::String (volume, 1) + " dB");

    moveFader (fader (6), -10.0);
    EXPECT_EQ (deviceVolume (5), volume) << "moving the other fader of the pair leaves the channel alone";
    // Compared as float: -20.3 has no exact binary form, so the stored number read as a double
    // need not equal the device's float widened to one.
    EXPECT_EQ ((float) storedValue ("CH56Left").getDoubleValue(), volume);

    restartOnAFreshInterface();
    EXPECT_EQ (deviceVolume (5), volume);
    EXPECT_EQ (label (5), juce::String (volume, 1) + " dB");
}

INSTANTIATE_TEST_SUITE_P (Table, VolumesNoFaderHolds,
                          ::testing::Values (std::pair { "BelowTheFadersRange", -96.0f }, std::pair { "BetweenTwoSteps", -20.3f }),
                          [] (const auto& info)
                          { return std::string (info.param.first); });

TEST_F (PanelState, AVolumeThatCannotBeReadKeepsTheLastKnownValue)
{
    const auto failing = std::make_shared<FailingVolumeReads> (machine);
    // This wraps the simulated machine directly and replaces the recorder, so calls made from here
    // on are not counted. It must be in place before the panel starts.
    platform::setMachine (failing);
    storeSettings ({ { "CH34Left", "-20" }, { "CH34Right", "-20" } });
    startPanel();
    waitPastTheArrivalRestore();

    failing->failReadsOf ({ 3 });
    changeVolumeAsAnotherProgram (1, -10.0f);
    settle();

    EXPECT_EQ (fader (1).getValue(), -10.0) << "the channel that could be read is followed";
    EXPECT_EQ (fader (3).getValue(), -20.0);
    EXPECT_EQ (label (3), "-20.0 dB");

    // Channel 3 is still unreadable here, so the write and the save that follow this move have to
    // rely on its last known -20.
    moveFader (fader (2), -12.0);
    EXPECT_EQ (deviceVolume (3), -20.0f);
    EXPECT_EQ (storedValue ("CH34Left").getDoubleValue(), -20.0);
}

TEST_F (PanelState, AChangeThatLandsDuringThePanelsOwnWriteIsReadWhenItEnds)
{
    startPanel();
    waitPastTheArrivalRestore();
    // Set directly, since moveFader() would settle and so wait until the guard had ended.
    fader (1).setValue (-30.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([this]
                            { return panel->ownWritePending; },
                            10000));
    holdTheGuardOpen();

    // Returns once the panel has handled the event, so the change is known to have arrived under
    // the guard before the guard ends.
    changeVolumeAsAnotherProgram (5, -25.0f);
    endTheGuard();

    EXPECT_EQ (fader (5).getValue(), -25.0);
    EXPECT_EQ (label (5), "-25.0 dB");
    EXPECT_EQ (fader (1).getValue(), -30.0) << "the panel's own write stands";
    EXPECT_EQ (deviceVolume (1), -30.0f);
}

/** What the user does while another program's change to channel 7 has not been read yet. */
enum class UserAction
{
    faderMove,
    muteClick,
    masterMove
};

class WritesOfOneAction : public PanelState, public ::testing::WithParamInterface<UserAction>
{
protected:
    void act (UserAction action)
    {
        auto& master = panel->masterSlider->leftSlider;

        switch (action)
        {
            case UserAction::faderMove:
                return moveFader (fader (3), -10.0);
            case UserAction::muteClick:
                return click (*panel->mute1);
            case UserAction::masterMove:
                // The left master also covers channel 7, but -63.5 - 3 is limited to -63.5 again,
                // so this move changes nothing there.
                return moveFader (master, master.getValue() - 3.0);
        }
    }
};

TEST_P (WritesOfOneAction, LeaveTheChannelsItDoesNotChangeAlone)
{
    // Channel 7 at the floor, where a master move down leaves it.
    storeSettings ({ { "CH78Left", "-63.5" }, { "CH78Right", "-63.5" } });
    startPanel();
    waitPastTheArrivalRestore();
    // Held before the change, so the panel still believes channel 7 is at -63.5 while the
    // interface plays -25. An action that wrote every channel would push the stale value over it.
    holdTheGuardOpen();
    changeVolumeAsAnotherProgram (7, -25.0f);

    // The guard is not ended by hand: the action's own writes start its countdown again, and the
    // settle() inside the action waits for it.
    act (GetParam());

    EXPECT_EQ (deviceVolume (7), -25.0f);
    EXPECT_EQ (fader (7).getValue(), -25.0) << "read once the panel's own writes were done";
}

std::string nameOf (UserAction action)
{
    switch (action)
    {
        case UserAction::faderMove:
            return "AFaderMove";
        case UserAction::muteClick:
            return "AMuteClick";
        case UserAction::masterMove:
            return "AMasterMove";
    }

    return {};
}

INSTANTIATE_TEST_SUITE_P (Table, WritesOfOneAction, ::testing::Values (UserAction::faderMove, UserAction::muteClick, UserAction::masterMove),
                          [] (const auto& info)
                          { return nameOf (info.param); });
} // namespace
