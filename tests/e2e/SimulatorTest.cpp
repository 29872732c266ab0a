/*
 * Runs the panel against a simulator process and checks that the two stay in step in both
 * directions. Commands sent with pelvano-hw must show on the panel's screen, and clicks and drags
 * on the panel must show in the simulator's JSON status. Both sides change in their own time, so
 * the tests poll until a condition holds or the timeout passes. The screen is judged by whether an
 * area shows the bare artwork or something drawn over it. The later fixtures write a settings file
 * before the panel starts, and then check what the panel restores, resets or saves.
 */
#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"
#include "support/RateReadOut.h"

#include <csignal>

namespace
{
constexpr int livenessTimeoutMs = 15000;

// Places in the artwork of a full-size panel.
const juce::Rectangle<int> rateReadOut { 140, 495, 230, 60 }; // the sample-rate read-out's strip
const juce::Rectangle<int> ch1Meter { 41, 110, 16, 270 };
// The strip above reaches down to row 554, so the two share rows 549 to 554 and a change there
// counts in both.
const juce::Rectangle<int> readOutNote { 150, 549, 221, 21 }; // the line below the rate

/** The panel on a simulator of its own, changed by pelvano-hw as another program would. */
class SimulatedInterface : public EndToEndTest
{
protected:
    // The panel takes the simulator that answers, as it does when started without a choice.
    SimulatedInterface() { machineChoice = {}; }

    // Points simulator at the newest process, so a later kill or stop signal reaches that one, and
    // returns once status is answered. A failed ASSERT in this helper leaves only the helper; the
    // calling test runs on.
    void startSimulator()
    {
        simulator = &startProgram (PELVANO_HW_PATH, { "serve" });
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return runHw ({ "status" }) == 0; },
                                           livenessTimeoutMs))
            << "the simulator did not start";
    }

    // SIGKILL cannot be caught, so the simulator gets no chance to tidy up as it does on quit.
    // Waiting for the exit keeps a successor from starting beside it.
    void killSimulator()
    {
        simulator->sendSignal (SIGKILL);
        ASSERT_TRUE (simulator->waitForExit (10000).has_value());
    }

    void hw (const juce::StringArray& arguments) const
    {
        ASSERT_EQ (runHw (arguments), 0) << arguments.joinIntoString (" ");
    }

    // Each call runs the status command anew, so two calls can see different states. A failed
    // command gives a void var.
    juce::var status() const
    {
        juce::String output;
        return runHw ({ "status" }, &output) == 0 ? juce::JSON::parse (output) : juce::var();
    }

    // Channels count from 1 on the command line but from 0 in the list: channel 5 is volume_db[4].
    double volumeOf (int channel) const { return (double) status()["volume_db"][channel - 1]; }

    bool waitForStatus (const std::function<bool (const juce::var&)>& condition) const
    {
        return WindowProbe::waitFor ([&]
                                     { return condition (status()); },
                                     livenessTimeoutMs);
    }

    juce::Image shot() const { return windows.capture (windows.getBounds (panelWindow)); }

    // distance() takes a whole window capture first and a picture in artwork coordinates second,
    // so only b loses its menu strip.
    static double difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // The second shot below the menu strip is in the artwork's coordinates.
        return distance (a, b.getClippedImage ({ 0, menuStripHeight, b.getWidth(), b.getHeight() - menuStripHeight }), area);
    }

    // The simulator has to answer before the panel starts, as the panel picks its machine at the
    // start. The final wait lets the panel finish writing its own state to the interface, which
    // could otherwise overwrite a test's first command.
    void startPanelOnSimulator()
    {
        startSimulator();
        startPanelAtFullSize();
        ASSERT_NE (panelWindow, 0u);
        // The last argument says whether the area should show bare artwork. False waits until the
        // knob is drawn over it.
        ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls did not show";
        waitPastTheArrivalRestore();
    }

    PanelProcess* simulator = nullptr;
};

TEST_F (SimulatedInterface, AVolumeSetByAnotherProgramMovesTheFaderAndIsStored)
{
    startPanelOnSimulator();
    // The knob must cover its top place now, or finding bare artwork there later would not prove
    // that it moved.
    ASSERT_FALSE (showsOnlyArtwork (ch5KnobAtTop, getUnlitBackground()));

    hw ({ "volume", "5", "-20" });

    EXPECT_TRUE (waitForArtwork (ch5KnobAtTop, getUnlitBackground(), true)) << "the CH5 knob left the top of its track";
    windows.requestClose (panelWindow);
    // The file is read only after the window has gone, so that the save made on closing can be
    // seen.
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return windows.findWindows (windowTitle).isEmpty(); },
                                       livenessTimeoutMs));
    // Compared as a number, so the way the file spells -20 does not matter. A missing key reads as
    // 0 and fails.
    EXPECT_EQ (readSetting ("CH56Left").value_or ("").getDoubleValue(), -20.0);
}

TEST_F (SimulatedInterface, ARateSetByAnotherProgramChangesTheReadOut)
{
    startPanelOnSimulator();
    const auto before = shot();

    hw ({ "rate", "96000" });

    // The difference must exceed 1.0, so the captures need not match to the pixel for the rate to
    // count as unchanged.
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return difference (shot(), before, rateReadOut) > 1.0; },
                                       livenessTimeoutMs));
    EXPECT_EQ ((double) status()["rate"], 96000.0);
}

TEST_F (SimulatedInterface, UnpluggingHidesTheControlsAndPluggingBringsThemBack)
{
    startPanelOnSimulator();
    ASSERT_FALSE (showsOnlyArtwork (ch1KnobAtTop, getUnlitBackground()));
    // This moves only channel 1's knob off the top. Channel 2's stays there, which is why its
    // place tells below whether the controls are hidden or shown.
    hw ({ "volume", "1", "-30" });
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";

    hw ({ "unplug" });
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";
    EXPECT_FALSE ((bool) status()["present"]);

    hw ({ "plug" });
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";
    // volume_db[0] is channel 1, lowered to -30 before the interface was unplugged.
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][0] == -30.0; }))
        << "the panel wrote its state, which holds the change, back";
}

TEST_F (SimulatedInterface, UnpluggedTheReadOutSaysNoPelvanoIsConnectedAndWhyUntilItIsPluggedIn)
{
    startPanelOnSimulator();
    const RateReadOut readOut { windows, onScreen (0, 0) };
    // Waiting for the normal text first makes sure that the empty note below belongs to a
    // connected interface.
    ASSERT_TRUE (readOut.waitFor (RateReadOut::draw ("Sample Rate: 48000 Hz"), livenessTimeoutMs));
    EXPECT_TRUE (showsOnlyArtwork (readOutNote, getUnlitBackground())) << "no note while all is well";

    hw ({ "unplug" });
    EXPECT_TRUE (readOut.waitFor (RateReadOut::draw ("No Pelvano connected"), livenessTimeoutMs));
    EXPECT_TRUE (waitForArtwork (readOutNote, getUnlitBackground(), false)) << "the simulator's reason shows below";
    saveScreenshot (shot(), "no-interface");

    hw ({ "plug" });
    EXPECT_TRUE (readOut.waitFor (RateReadOut::draw ("Sample Rate: 48000 Hz"), livenessTimeoutMs));
    EXPECT_TRUE (waitForArtwork (readOutNote, getUnlitBackground(), true)) << "the note went with the arrival";
}

TEST_F (SimulatedInterface, AMuteSetByAnotherProgramShowsInTheReadOutAndAClickThereClearsIt)
{
    startPanelOnSimulator();
    ASSERT_TRUE (showsOnlyArtwork (readOutNote, getUnlitBackground()));

    hw ({ "mute", "on" });
    EXPECT_TRUE (waitForArtwork (readOutNote, getUnlitBackground(), false)) << "the mute shows below the rate";
    saveScreenshot (shot(), "interface-muted");

    // The click falls at 190 559 in the artwork: 150 + 40 across, and 549 + 21 / 2 = 559 down.
    ASSERT_TRUE (clickAt (onScreen (readOutNote.getX() + 40, readOutNote.getCentreY())));
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return ! (bool) s["mute"]; }))
        << "the click unmuted the interface";
    // The status above proves that the interface is unmuted; this proves that the panel noticed
    // and took its note away.
    EXPECT_TRUE (waitForArtwork (readOutNote, getUnlitBackground(), true));
}

TEST_F (SimulatedInterface, KillingTheSimulatorHidesTheControlsAndANewOneGetsThePanelsState)
{
    startPanelOnSimulator();
    ASSERT_FALSE (showsOnlyArtwork (ch1KnobAtTop, getUnlitBackground()));
    hw ({ "volume", "1", "-30" });
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";

    killSimulator();
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";

    startSimulator();
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";
    // A fresh simulator starts at 0 dB, so -30 on channel 1 can only have come from the panel.
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][0] == -30.0; }))
        << "the fresh simulator got the panel's volumes";
}

TEST_F (SimulatedInterface, ASimulatorThatStopsAnsweringHidesTheControlsUntilItAnswersAgain)
{
    startPanelOnSimulator();
    hw ({ "volume", "1", "-30" });
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";

    // A stopped process keeps its socket: connections are taken, and nothing is ever answered.
    simulator->sendSignal (SIGSTOP);
    // The process still exists and holds its socket, so the panel has to notice the missing
    // answers rather than a closed connection.
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";

    simulator->sendSignal (SIGCONT);
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";
    // The stopped process kept its memory, so channel 1 is still at -30 and its knob must come
    // back below the top.
    EXPECT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "with the interface's state";
    saveScreenshot (shot(), "simulator-answers-again");
}

TEST_F (SimulatedInterface, ARestartedPanelPushesItsStoredStateToAFreshSimulator)
{
    machineChoice = "simulated"; // on the panel's own machine: no simulator runs yet
    auto& first = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    // A drag of 100 pixels down channel 1's track. Its pair follows, which is why both channels
    // are compared with one stored value at the end.
    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the knob left the top";
    windows.requestClose (panelWindow);
    // The panel stores its state on the way out, so the file is read only once the process has
    // ended.
    ASSERT_EQ (first.waitForExit (10000), std::optional<int> (0));
    const auto stored = readSetting ("CH12Left").value_or ("0").getDoubleValue();
    // A stored 0 would match a fresh simulator's volumes without the panel pushing anything.
    ASSERT_LT (stored, 0.0);

    startSimulator();
    // Cleared before the restart, so that the panel takes the simulator that now answers instead
    // of its own machine.
    machineChoice = {};
    restartPanel();

    EXPECT_TRUE (waitForStatus ([stored] (const juce::var& s)
                                { return (double) s["volume_db"][0] == stored && (double) s["volume_db"][1] == stored; }));
}

TEST_F (SimulatedInterface, ALinkedMuteClickLeavesBothChannelsAtTheFloor)
{
    startPanelOnSimulator();

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3", LINK of 3/4 on

    // The list counts from 0, so 2 and 3 are channels 3 and 4. The click was on mute3 alone; the
    // link carries it to channel 4.
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][2] == -63.5 && (double) s["volume_db"][3] == -63.5; }));
    // Channel 1 lies outside the linked pair and has to stay at 0 dB.
    EXPECT_EQ (volumeOf (1), 0.0);
}

TEST_F (SimulatedInterface, AFaderDragMovesTheChannelAndItsLinkedPair)
{
    startPanelOnSimulator();

    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));

    // The exact level depends on the fader's scale, so the test asks only for a clear drop and for
    // equal values on channels 1 and 2.
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][0] < -1.0 && s["volume_db"][0] == s["volume_db"][1]; }));
}

TEST_F (SimulatedInterface, MetersFollowTheSignalSleepAndWake)
{
    startPanelOnSimulator();
    hw ({ "signal", "tone" });
    EXPECT_TRUE (waitForArtwork (ch1Meter, getLitBackground(), true)) << "a full-scale tone lights the meter";

    hw ({ "sleep" });
    EXPECT_TRUE (waitForArtwork (ch1Meter, getUnlitBackground(), true)) << "an asleep interface plays nothing";
    EXPECT_TRUE ((bool) status()["asleep"]);

    // The meter has to light again before the fader is lowered; otherwise its going dark below
    // would prove nothing.
    hw ({ "wake" });
    EXPECT_TRUE (waitForArtwork (ch1Meter, getLitBackground(), true)) << "the tone is back";

    // -63.5 is the floor that a muted channel also gets, so the full-scale tone no longer lights
    // the meter.
    hw ({ "volume", "1", "-63.5" });
    EXPECT_TRUE (waitForArtwork (ch1Meter, getUnlitBackground(), true)) << "the meter follows the fader";
}

TEST_F (SimulatedInterface, WithMusicTheMetersMove)
{
    startPanelOnSimulator();
    // No signal is chosen in this test, so the simulator's own default has to move the meters away
    // from this reference picture.
    const auto first = shot();

    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return difference (shot(), first, ch1Meter) > 1.0; },
                                       livenessTimeoutMs));
    saveScreenshot (shot(), "moving-meters");
}

TEST_F (SimulatedInterface, AMuteRestoredWhenTheInterfaceComesBackIsAppliedToIt)
{
    startPanelOnSimulator();
    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3", LINK of 3/4 on
    // The mute has to reach the first simulator before that one is killed, so that the panel holds
    // it as its state.
    ASSERT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][2] == -63.5 && (double) s["volume_db"][3] == -63.5; }));

    // A fresh simulator plays every channel at 0 dB until the panel tells it otherwise.
    killSimulator();
    ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";
    startSimulator();
    ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";

    // The level is checked as well as the volume: channels 3 and 4 must be at the floor and also
    // put out nothing.
    EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                { return (double) s["volume_db"][2] == -63.5 && (double) s["volume_db"][3] == -63.5 && (int) s["level"][2] == 0 && (int) s["level"][3] == 0; }))
        << juce::JSON::toString (status(), true);
    // Shows that the restore sends each channel its own value rather than the floor to every
    // channel.
    EXPECT_EQ (volumeOf (1), 0.0) << "an unmuted channel gets its fader";
}

/** A start with the factory-defaults switch, the interface plugged in before the panel starts
    or only once its window shows. */
class StartWithDefaultsOnTheSimulator : public SimulatedInterface, public ::testing::WithParamInterface<bool>
{
protected:
    /** What an earlier run left on the interface and in the settings file. */
    void leaveTheStateOfAnEarlierRun()
    {
        // These values all differ from what holdsTheFactoryState() asks for, so a switch that did
        // nothing would fail the test.
        for (const auto& command : std::vector<juce::StringArray> { { "volume", "1", "-20" }, { "volume", "3", "-63.5" }, { "volume", "4", "-63.5" }, { "rate", "96000" }, { "mute", "on" } })
            hw (command);

        // The file disagrees with the factory state too, so the panel must neither restore it nor
        // leave it standing.
        juce::StringPairArray stored;
        stored.set ("CH12Left", "-20");
        stored.set ("mute3", "true");
        stored.set ("link34", "false");
        writeSettings (stored);
    }

    // True only for 48000 Hz, mute off and all eight volumes at 0 dB. Being static, it can be
    // handed to waitForStatus() as the condition itself.
    static bool holdsTheFactoryState (const juce::var& s)
    {
        if ((double) s["rate"] != 48000.0 || (bool) s["mute"])
            return false;

        for (int i = 0; i < 8; ++i)
            if ((double) s["volume_db"][i] != 0.0)
                return false;

        return true;
    }
};

TEST_P (StartWithDefaultsOnTheSimulator, EndsWithTheFactoryStateOnTheInterfaceAndInTheSettingsFile)
{
    const auto pluggedInBefore = GetParam();
    startSimulator();
    // Must come before the panel starts, so that the panel finds the old settings file and, when
    // plugged in, the old interface state.
    leaveTheStateOfAnEarlierRun();

    if (! pluggedInBefore)
        hw ({ "unplug" });

    auto& panel = startPanel ({ "/defaults" });
    panelWindow = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (panelWindow, 0u);

    if (! pluggedInBefore)
        hw ({ "plug" });

    EXPECT_TRUE (waitForStatus (holdsTheFactoryState)) << juce::JSON::toString (status(), true);
    // Checked while the panel still runs: the save on closing would otherwise hide a delayed save
    // that never came.
    EXPECT_TRUE (waitForSetting (
        "mute3", [] (const auto& value)
        { return value == std::optional<juce::String> ("false"); },
        livenessTimeoutMs))
        << "the panel saves on its own a few seconds after the change";

    windows.requestClose (panelWindow);
    ASSERT_EQ (panel.waitForExit (30000), std::optional<int> (0));
    EXPECT_EQ (readSetting ("CH12Left"), std::optional<juce::String> ("0.0"));
    EXPECT_EQ (readSetting ("mute3"), std::optional<juce::String> ("false"));
    EXPECT_EQ (readSetting ("link34"), std::optional<juce::String> ("true"));
    EXPECT_TRUE (holdsTheFactoryState (status())) << "quitting left the interface as it was";
}

// Bool() gives false and true, so the same test runs with the interface plugged in after and
// before the start.
INSTANTIATE_TEST_SUITE_P (PluggedInBeforeOrAfterTheStart, StartWithDefaultsOnTheSimulator, ::testing::Bool(),
                          [] (const auto& info)
                          { return std::string (info.param ? "PluggedInBefore" : "PluggedInAfter"); });

/** A change the user makes just before the panel is killed (SIGKILL, as an OOM kill or a power
    cut ends it): once the delayed save has passed, a restarted panel must bring it back. */
enum class ChangeBeforeAKill
{
    faderDrag,
    linkClick,
    muteClick,
    masterDrag,
    factoryDefaultsHandOver
};

// Gives the last part of the test's name, which GoogleTest requires to be unique within the suite
// and free of spaces.
std::string nameOf (ChangeBeforeAKill change)
{
    switch (change)
    {
        case ChangeBeforeAKill::faderDrag:
            return "AFaderDrag";
        case ChangeBeforeAKill::linkClick:
            return "ALinkClick";
        case ChangeBeforeAKill::muteClick:
            return "AMuteClick";
        case ChangeBeforeAKill::masterDrag:
            return "AMasterDrag";
        case ChangeBeforeAKill::factoryDefaultsHandOver:
            return "AFactoryDefaultsHandOver";
    }

    // Reached only by a value outside the enumeration; the switch above covers every named one.
    return {};
}

class KilledAfterAChange : public SimulatedInterface, public ::testing::WithParamInterface<ChangeBeforeAKill>
{
protected:
    /** An earlier run's mix: channels 5/6 lowered, 7/8 muted. */
    void startOnTheMixOfAnEarlierRun()
    {
        juce::StringPairArray stored;
        // Puts the panel at the place and full size that onScreen() counts from, so the clicks and
        // drags hit their controls.
        stored.set ("WindowPosition", juce::String (fullSizeX) + " " + juce::String (fullSizeY) + " 748 608");
        stored.set ("CH56Left", "-20");
        stored.set ("CH56Right", "-20");
        stored.set ("mute7", "true");
        stored.set ("mute8", "true");
        writeSettings (stored);
        startSimulator();
        panel = &restartPanel();
        ASSERT_NE (panelWindow, 0u);
        // A fresh simulator is at 0 dB, so -20 on channel 5 and the floor on channel 7 show that
        // the panel has pushed the stored mix.
        ASSERT_TRUE (waitForStatus ([] (const juce::var& s)
                                    { return (double) s["volume_db"][4] == -20.0 && (double) s["volume_db"][6] == -63.5; }));
    }

    void makeTheChange()
    {
        switch (GetParam())
        {
            case ChangeBeforeAKill::faderDrag:
                ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
                break;
            case ChangeBeforeAKill::linkClick:
                // This changes no volume, so the test needs a further drag after the restart to
                // tell whether the link state came back.
                ASSERT_TRUE (clickAt (onScreen (90, 465))); // "link12"
                break;
            case ChangeBeforeAKill::muteClick:
                ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3"
                break;
            case ChangeBeforeAKill::masterDrag:
                ASSERT_TRUE (drag (onScreen (645, 100), onScreen (645, 200)));
                break;
            case ChangeBeforeAKill::factoryDefaultsHandOver:
                // The second process passes its switch to the running panel and ends. Its exit
                // does not mean that the defaults are applied, hence the wait on the status after
                // it.
                ASSERT_TRUE (startPanel ({ "/defaults" }).waitForExit (livenessTimeoutMs).has_value()) << "the second start handed over";
                ASSERT_TRUE (waitForStatus ([] (const juce::var& s)
                                            { return (double) s["volume_db"][4] == 0.0 && (double) s["volume_db"][6] == 0.0; }));
                break;
        }
    }

    // Gives an empty list when the status has no volumes, which callers can tell from a real state
    // by its size.
    std::vector<double> volumes() const
    {
        std::vector<double> result;
        const auto current = status();

        if (const auto* list = current["volume_db"].getArray())
            for (const auto& volume : *list)
                result.push_back ((double) volume);

        return result;
    }

    // The panel goes first: were the simulator killed before it, the panel could still react to
    // the loss and push its state to the new one. SIGKILL also rules out the save that a normal
    // exit makes.
    void killThePanelAndTheInterface()
    {
        panel->sendSignal (SIGKILL);
        ASSERT_TRUE (panel->waitForExit (10000).has_value());
        killSimulator();
        startSimulator();

        // A fresh interface, set apart from every state the panel may push.
        for (int channel = 1; channel <= 8; ++channel)
            hw ({ "volume", juce::String (channel), "-40" });
    }

    PanelProcess* panel = nullptr;
};

TEST_P (KilledAfterAChange, ComesBackOnTheInterfaceOnceTheDelayedSaveHasPassed)
{
    startOnTheMixOfAnEarlierRun();

    // The arrival's own store is saved first, so that the next change of the file is the change's.
    waitForSetting (
        "CH12Left", [] (const auto& value)
        { return value.has_value(); },
        livenessTimeoutMs);
    // Taken after the arrival's save and before the change, so any difference from this text marks
    // the save that the test waits for.
    const auto fileBefore = getSettingsFile().loadFileAsString();

    makeTheChange();
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return getSettingsFile().loadFileAsString() != fileBefore; },
                                       livenessTimeoutMs))
        << "the change was not saved";
    // Read only after the file has changed, so these are the volumes that the restarted panel has
    // to bring back.
    const auto changed = volumes();
    // Two failed readings would both be empty and compare as equal further down, so a full set of
    // eight is required here.
    ASSERT_EQ (changed.size(), 8u);

    killThePanelAndTheInterface();
    panel = &restartPanel();

    // The status passed in is ignored; volumes() fetches its own on each poll. Until the panel
    // pushes its state, the channels read -40.
    EXPECT_TRUE (waitForStatus ([&] (const juce::var&)
                                { return volumes() == changed; }))
        << juce::JSON::toString (status(), true);

    if (GetParam() == ChangeBeforeAKill::linkClick)
    {
        // With the link off, dragging channel 1 must leave channel 2 at 0 dB; a restored link
        // would have moved both.
        ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
        EXPECT_TRUE (waitForStatus ([] (const juce::var& s)
                                    { return (double) s["volume_db"][0] < -1.0; }));
        EXPECT_EQ (volumeOf (2), 0.0) << "the pair came back unlinked";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, KilledAfterAChange,
                          ::testing::Values (ChangeBeforeAKill::faderDrag, ChangeBeforeAKill::linkClick, ChangeBeforeAKill::muteClick,
                                             ChangeBeforeAKill::masterDrag, ChangeBeforeAKill::factoryDefaultsHandOver),
                          [] (const auto& info)
                          { return nameOf (info.param); });
} // namespace
