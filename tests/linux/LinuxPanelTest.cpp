/*
 * Runs the panel on the rigged cards and works it from outside: mouse actions at fixed points of
 * its window, amixer as another program, USB arrivals and removals, and sleep signals on the bus.
 * Results are read from the card's levels, from patches of the window that show either a fader
 * knob or the bare background, and from the panel's exit code and error lines. Fixtures choose the
 * mixer layout or add to `extraEnvironment`, which has to be done before startPanelOnRig. The
 * panel answers in its own time, so changes are waited for with a time limit.
 */
#include "support/LinuxPanel.h"
#include "panel/PanelBackgrounds.h"
#include "rig/RouteRestoreStandIn.h"
#include "support/RateReadOut.h"

namespace
{
TEST_F (LinuxPanel, AFaderDragChangesTheCardsControlAndLeavesTheOtherCardAlone)
{
    startPanelOnRig();

    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));

    EXPECT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels < -1.0f; }));
    // The left channel is read again on each try, so the comparison holds even if the drag is
    // still moving both when the wait begins.
    EXPECT_TRUE (waitForDb ("pelvano", 1, [this] (float decibels)
                            { return decibels == alsa.readDb ("pelvano", 0); }))
        << "the linked right fader moved with it";
    // Checked after the panel's writes have arrived on the Pelvano; before that, an untouched
    // second card would prove nothing.
    EXPECT_EQ (alsa.readDb ("desk", 0), 0.0f);
    EXPECT_EQ (alsa.readDb ("desk", 1), 0.0f);
}

TEST_F (LinuxPanel, AnAmixerChangeOnOneChannelMovesThatFaderAlone)
{
    startPanelOnRig();
    // The knob covers its patch at the start. Without this check, a patch that was bare all along
    // would pass for a knob that moved.
    ASSERT_FALSE (showsOnlyArtwork (ch5KnobAtTop, getUnlitBackground()));

    setWithAmixer ("0dB,0dB,0dB,0dB,-20dB,0dB,0dB,0dB");

    // The last argument chooses what to wait for: true for the bare background, with the knob
    // gone, and false for the knob being there.
    EXPECT_TRUE (waitForArtwork (ch5KnobAtTop, getUnlitBackground(), true)) << "the CH5 knob left the top of its track";
    EXPECT_FALSE (showsOnlyArtwork (ch1KnobAtTop, getUnlitBackground())) << "CH1 stays";
    // Compared exactly: if the panel answered the change by writing its fader's position back, any
    // rounding to another step would show here.
    EXPECT_EQ (alsa.readDb ("pelvano", 4), -20.0f) << "the panel wrote nothing back";
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "linux-rig-amixer-channel-5");
}

/** The panel on each mixer shape of the rig's table. */
class LinuxPanelOnAMixerShape : public LinuxPanel,
                                public ::testing::WithParamInterface<AlsaRig::PelvanoLayout>
{
protected:
    LinuxPanelOnAMixerShape() :
        LinuxPanel (GetParam()) {}
};

TEST_P (LinuxPanelOnAMixerShape, AMuteClickPutsBothLinkedChannelsAtTheCardsLowestStepAndNoSwitchOff)
{
    startPanelOnRig();
    // Taken before the click and compared as a raw step, so it also works for controls that have
    // no dB information.
    const auto third = alsa.readStep ("pelvano", 2);

    ASSERT_TRUE (clickAt (onScreen (46, 465))); // "mute1", LINK of 1/2 on

    // The link makes one click act on two channels, and their writes may land at different
    // moments, so each is waited for.
    for (const auto channel : { 0, 1 })
        EXPECT_TRUE (WindowProbe::waitFor ([&]
                                           { return alsa.isAtLowestStep ("pelvano", channel); },
                                           livenessTimeoutMs))
            << channel;

    EXPECT_EQ (alsa.readStep ("pelvano", 2), third) << "output 3 plays on";
    // The expected list takes its length from the card, so shapes with one switch, several or none
    // share the check.
    const auto switches = alsa.readSwitches ("pelvano");
    EXPECT_EQ (switches, std::vector<bool> (switches.size(), true)) << "the desktop would show the whole card muted";
}

INSTANTIATE_TEST_SUITE_P (Shapes, LinuxPanelOnAMixerShape, ::testing::ValuesIn (AlsaRig::mixerShapes()),
                          [] (const ::testing::TestParamInfo<AlsaRig::PelvanoLayout>& info)
                          { return info.param.name; });

TEST_F (LinuxPanel, RemovalHidesTheControlsAndANewArrivalGetsTheStoredFaders)
{
    startPanelOnRig();
    // The -30 dB is the value the panel must remember. It comes from another program, so the panel
    // has to store what it follows as well as what it sets itself.
    setWithAmixer ("-30dB,0dB");
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";

    usb.unplugPelvano();
    // CH2 is watched because its knob was still at the top, so a bare patch there can only mean
    // hidden controls. CH1's patch was already bare from the -30 dB.
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";

    // The interface comes back as it left the factory.
    setWithAmixer ("0dB,0dB,0dB,0dB,0dB,0dB,0dB,0dB");
    usb.plugPelvano (AlsaRig::pelvanoCardIndex);

    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";
    // The card was put to 0 dB on every channel before the arrival, so -30 dB can only have come
    // from the panel.
    EXPECT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels == -30.0f; }))
        << "the panel wrote its stored state back";
}

TEST_F (LinuxPanel, AfterAnArrivalTheCardHoldsThePanelsValuesThoughTheRouteRestoreLandsAroundThePush)
{
    startPanelOnRig();
    setWithAmixer ("-30dB,0dB");
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";
    usb.unplugPelvano();
    // The card goes as well as the USB device, so that later the device can arrive ahead of its
    // card.
    alsa.removeCard ("pelvano");
    ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";

    // The card comes back as it left the factory; the restore lands before and after the push.
    usb.plugPelvanoBeforeItsCard (AlsaRig::pelvanoCardIndex);
    alsa.restoreCard ("pelvano");
    {
        // Has to be in place before the card becomes usable, since its first restore must land
        // ahead of the panel's push. The block keeps it until both restores are done.
        const RouteRestoreStandIn restore (alsa);
        usb.makeCardUsable();
        ASSERT_TRUE (WindowProbe::waitFor ([&]
                                           { return restore.getRestores() == 2; },
                                           livenessTimeoutMs))
            << "the second restore came after the panel's push";
    }

    // Channel 1 must hold the stored -30 dB and the seven others 0 dB. A restore that overwrote
    // any of them makes this false.
    const auto holdsThePanelsValues = [this]
    {
        for (int channel = 0; channel < 8; ++channel)
            if (alsa.readDb ("pelvano", channel) != (channel == 0 ? -30.0f : 0.0f))
                return false;

        return true;
    };

    EXPECT_TRUE (WindowProbe::waitFor (holdsThePanelsValues, livenessTimeoutMs));
    // The values could be right for a moment and then be overwritten, so they are checked once
    // more after the time in which a restore could still come.
    waitPastTheArrivalRestore();
    EXPECT_TRUE (holdsThePanelsValues()) << "and keeps them";
}

TEST_F (LinuxPanel, LetsTheComputerSleepAndTakesANewLockAfterTheWake)
{
    startPanelOnRig();
    ASSERT_TRUE (waitForLock (true));

    // True announces the coming sleep, and the computer can go to sleep once the panel's lock is
    // released. False, further down, tells of the wake.
    ASSERT_TRUE (bus.prepareForSleep (true));
    EXPECT_TRUE (waitForLock (false)) << "the panel allowed the sleep";

    ASSERT_TRUE (bus.prepareForSleep (false));
    EXPECT_TRUE (waitForLock (true)) << "a new lock for the next sleep";

    setWithAmixer ("-12dB");
    EXPECT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel works on after the wake";
}

TEST_F (LinuxPanel, KeepsRunningWhenTheCardVanishesDuringAWrite)
{
    startPanelOnRig();

    // The card goes without a USB removal being told, so the panel still shows its faders and the
    // drags write to a card that is no longer there.
    alsa.removeCard ("pelvano");
    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
    // A second drag, so that the panel also has to get through a write that follows a failed one.
    ASSERT_TRUE (drag (onScreen (77, 200), onScreen (77, 150)));

    EXPECT_TRUE (panel->isRunning());
    EXPECT_EQ (closeThePanel(), std::optional<int> (0)) << "the panel quits as usual";
}

//==============================================================================
/** What the Pelvano's card plays when a rate is chosen without a PipeWire session (nothing, or
    a stream the kernel runs at a rate of its own), and the read-out that comes of it. */
struct RefusedRateCase
{
    const char* name;
    int runningRate; // 0: nothing plays
    // The whole text of the read-out. When nothing plays it ends after the label, with no rate.
    const char* readOut;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the type's own namespace.
// Without it, failures would print the case as raw bytes.
void PrintTo (const RefusedRateCase& refused, std::ostream* os)
{
    *os << refused.name;
}

/** The rig as it is, with no PipeWire session for the panel to reach. */
class LinuxPanelWithoutPipeWire : public LinuxPanel, public ::testing::WithParamInterface<RefusedRateCase>
{
};

TEST_P (LinuxPanelWithoutPipeWire, RefusesARateChosenInTheMenuRunsOnAndTellsOnceWhatIsMissing)
{
    // The stream is there before the panel starts, so the panel's first read-out already has to
    // show it.
    if (GetParam().runningRate != 0)
        usb.showRunningStream (AlsaRig::pelvanoCardIndex, GetParam().runningRate);

    // Has to be set before the panel starts, or its error lines would not be there to count at the
    // end.
    panelErrorOutput = PanelProcess::ErrorOutput::kept;
    startPanelOnRig();
    const RateReadOut readOut { windows, onScreen (0, 0) };
    const auto cardsRate = RateReadOut::draw (GetParam().readOut);
    ASSERT_TRUE (readOut.waitFor (cardsRate, livenessTimeoutMs)) << "before the choice";

    ASSERT_TRUE (menuStrip().chooseSampleRate (96000));

    // The choice is posted before the menus close, so a change made once they have closed is
    // handled after it: the panel has taken the refusal and runs on.
    setWithAmixer ("-30dB,0dB");
    EXPECT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel follows the card after the refusal";
    EXPECT_TRUE (readOut.waitFor (cardsRate, livenessTimeoutMs)) << "the read-out shows the card's own rate, never the refused one";

    // The panel is closed before its lines are read, so the count also covers what it prints while
    // quitting.
    EXPECT_EQ (closeThePanel(), std::optional<int> (0));
    const auto ownLines = panel->readOwnErrorLines();
    // Fatal, as the next check reads the first line, which has to exist.
    ASSERT_EQ (ownLines.size(), 1) << panel->readErrorOutput();
    EXPECT_TRUE (ownLines[0].contains ("PipeWire")) << ownLines[0];
}

INSTANTIATE_TEST_SUITE_P (CardStates, LinuxPanelWithoutPipeWire,
                          ::testing::Values (RefusedRateCase { "NothingPlays", 0, "Sample Rate: " },
                                             RefusedRateCase { "AStreamRunsAt88200", 88200, "Sample Rate: 88200 Hz" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
/** The rig on a computer where PipeWire's own programs are not installed: libpipewire is there
    (the panel links it), its client configuration (client.conf, from pipewire-bin) is not. */
class LinuxPanelWithoutPipeWireInstalled : public LinuxPanel
{
protected:
    void SetUp() override
    {
        LinuxPanel::SetUp();
        // The folder is created but left empty. PIPEWIRE_CONFIG_DIR sends the library there for
        // its configuration, so client.conf is not found even where PipeWire is installed.
        const auto noConfiguration = rigRoot.getChildFile ("no-pipewire-configuration");
        ASSERT_TRUE (noConfiguration.createDirectory());
        extraEnvironment["PIPEWIRE_CONFIG_DIR"] = noConfiguration.getFullPathName().toStdString();
    }
};

TEST_F (LinuxPanelWithoutPipeWireInstalled, SaysSoInOneLineOfItsOwnWithNoneOfTheLibrarysBeforeIt)
{
    panelErrorOutput = PanelProcess::ErrorOutput::kept;
    startPanelOnRig();
    // The line is waited for before the panel is closed, as a panel closed at once might quit
    // before it has tried to connect.
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return ! panel->readOwnErrorLines().isEmpty(); },
                                       livenessTimeoutMs))
        << "nothing says PipeWire is missing";
    EXPECT_EQ (closeThePanel(), std::optional<int> (0));

    const auto errorOutput = panel->readErrorOutput();
    const auto ownLines = panel->readOwnErrorLines();
    ASSERT_EQ (ownLines.size(), 1) << errorOutput;
    EXPECT_TRUE (ownLines[0].contains ("PipeWire")) << ownLines[0];

    // libpipewire's log lines begin with their level in brackets: [E], [W], [I].
    for (const auto& line : juce::StringArray::fromLines (errorOutput))
        EXPECT_FALSE (line.startsWith ("[")) << line;
}

//==============================================================================
class LinuxPanelWithoutSystemBus : public LinuxPanel
{
protected:
    void SetUp() override
    {
        LinuxPanel::SetUp();
        // The address names a socket inside the test's own folder that this set-up does not
        // create, so the connection fails and the computer's real system bus stays out of the
        // test.
        extraEnvironment["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + rigRoot.getChildFile ("no-bus").getFullPathName().toStdString();
    }
};

TEST_F (LinuxPanelWithoutSystemBus, StartsAndDrivesTheCard)
{
    startPanelOnRig();

    setWithAmixer ("0dB,-20dB");
    // CH2 is the channel the command moves, so its bare patch shows that the panel follows the
    // card with no bus to talk to.
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the CH2 knob left the top of its track";

    EXPECT_EQ (closeThePanel(), std::optional<int> (0)) << "the panel quits as usual";
}
} // namespace
