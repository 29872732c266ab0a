/*
 * Checks that pelvanoctl, the panel, the settings file and the simulated device agree, whichever
 * of them makes a change. The fixture starts a simulator process first, and tests then run
 * commands or walk the panel's menus by key presses and compare the results seen through
 * pelvano-hw's status, pelvanoctl's status, the stored settings and the window. What a finished
 * command has done is mostly read at once, while the panel's reactions are polled. Further
 * fixtures start the simulator from a preset file and switch the restore service through the menu.
 */
#include "panel/PanelBackgrounds.h"
#include "state/Preset.h"
#include "support/EndToEndTest.h"

namespace
{
// An upper bound for each wait, not a delay: a wait ends as soon as its condition holds.
constexpr int livenessTimeoutMs = 15000;

/** pelvanoctl beside the real panel, both on a simulator process of their own. */
class ControlCommand : public EndToEndTest
{
protected:
    // Set in the constructor because googletest calls SetUp() after it, so the base class finds
    // the choice already made.
    ControlCommand() { machineChoice = "simulator"; }

    void SetUp() override
    {
        EndToEndTest::SetUp();
        startProgram (PELVANO_HW_PATH, { "serve" });
        // Starting the process does not mean that it serves yet; a status call that returns 0
        // does. The assertion keeps the test body from running without a simulator.
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return runHw ({ "status" }) == 0; },
                                           livenessTimeoutMs))
            << "the simulator did not start";
    }

    juce::var ctlStatus() const
    {
        juce::String output;
        runCtl ({ "status", "--json" }, &output);
        return juce::JSON::parse (output);
    }

    double simulatorVolume (int channel) const
    {
        juce::String output;
        // Channels count from 1 and the array from 0, so channel 2 reads index 1. A failed call
        // gives 1.0, which matches none of the expected volumes here, as they are all 0 or below.
        return runHw ({ "status" }, &output) == 0 ? (double) juce::JSON::parse (output)["volume_db"][channel - 1] : 1.0;
    }

    bool waitForSimulatorVolume (int channel, double decibels) const
    {
        // Exact comparison works because the expected values, such as -30.0 and -63.5, have exact
        // binary representations.
        return WindowProbe::waitFor ([=]
                                     { return simulatorVolume (channel) == decibels; },
                                     livenessTimeoutMs);
    }

    void startPanelAndWaitForControls()
    {
        startPanelAtFullSize();
        ASSERT_NE (panelWindow, 0u);
        // With false this waits until the spot no longer shows bare artwork, which means that the
        // knob has been drawn over it.
        ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls did not show";
    }

    juce::Image shot() const { return windows.capture (windows.getBounds (panelWindow)); }

    /** Waits until the windows of the last walk (menus, a dialog) are gone, so that the next
        walk sees its own menu open. */
    bool waitForMenusClosed (int windowsAtRest) const
    {
        // The number must match exactly, so the caller has to count the windows before it opens
        // its first menu.
        return WindowProbe::waitFor ([=]
                                     { return windows.findAllWindows().size() == windowsAtRest; },
                                     livenessTimeoutMs);
    }

    /** Focuses the panel as a window manager would once a menu or a dialog has gone (the
        display runs none, and the focus goes nowhere when they close). */
    bool focusPanel() const { return xdotool ({ "windowfocus", "--sync", juce::String ((juce::int64) panelWindow) }); }

    juce::File presetFile (const juce::String& name) const
    {
        return getSettingsFile().getParentDirectory().getChildFile ("presets").getChildFile (name + ".preset");
    }
};

TEST_F (ControlCommand, WithAPanelRunningTheWindowTheInterfaceAndTheFileFollowTheCommand)
{
    startPanelAndWaitForControls();
    // Makes sure the knob is at the top to begin with; otherwise finding bare artwork there later
    // would prove nothing.
    ASSERT_FALSE (showsOnlyArtwork (ch1KnobAtTop, getUnlitBackground()));

    EXPECT_EQ (runCtl ({ "volume", "1", "-30" }), 0);

    // Stored at once, not three seconds later.
    EXPECT_EQ (readSetting ("CH12Left"), juce::String ("-30.0"));
    EXPECT_EQ (readSetting ("CH12Right"), juce::String ("-30.0"));
    EXPECT_TRUE (waitForSimulatorVolume (2, -30.0)) << "the linked channel 2 did not follow";
    // With true it waits for the opposite: the knob has moved away and the artwork beneath it is
    // visible again.
    EXPECT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the CH1 knob did not leave the top";
    saveScreenshot (shot(), "pelvanoctl-volume-1");

    EXPECT_EQ (runCtl ({ "mute", "5", "on" }), 0);
    // Channel 5 is muted but channel 6 is checked, so this covers the link as well. A muted
    // channel shows as -63.5 in the simulator.
    EXPECT_TRUE (waitForSimulatorVolume (6, -63.5));
    EXPECT_EQ (readSetting ("mute6"), juce::String ("true"));

    const auto status = ctlStatus();
    // Index 1 is channel 2 and index 5 is channel 6, the linked partners of the two channels the
    // commands named.
    EXPECT_EQ ((double) status["channels"][1]["volume_db"], -30.0);
    EXPECT_TRUE ((bool) status["channels"][5]["muted"]);

    EXPECT_EQ (runCtl ({ "volume", "1", "-70" }), 2) << "a refused value";
    // The refused command ends with code 2 and leaves the earlier -30.0 in place.
    EXPECT_EQ (readSetting ("CH12Left"), juce::String ("-30.0"));
}

TEST_F (ControlCommand, APanelStartedAfterTheCommandAgreesWithIt)
{
    // Unlinked first, so that the -12 for channel 4 leaves channel 3 at 0; both values are checked
    // below.
    EXPECT_EQ (runCtl ({ "link", "3/4", "off" }), 0);
    EXPECT_EQ (runCtl ({ "volume", "4", "-12" }), 0);
    EXPECT_EQ (runCtl ({ "mute", "master", "on" }), 0);
    EXPECT_EQ (simulatorVolume (4), -63.5);

    // With the settings the command left (a full-size start would write a file of its own).
    restartPanel();
    ASSERT_NE (panelWindow, 0u);
    saveScreenshot (shot(), "pelvanoctl-panel-started-after");
    const auto status = ctlStatus(); // now answered by the panel, from its controls
    // The status gives the fader's -12 although the simulator is at -63.5, so the mute does not
    // overwrite the fader position.
    EXPECT_EQ ((double) status["channels"][3]["volume_db"], -12.0);
    EXPECT_EQ ((double) status["channels"][2]["volume_db"], 0.0);
    // Index 1 is the pair 3/4.
    EXPECT_FALSE ((bool) status["pairs"][1]["linked"]);
    EXPECT_TRUE ((bool) status["master"]["muted_left"]);
    EXPECT_EQ (simulatorVolume (4), -63.5) << "the panel's arrival kept the mute";

    EXPECT_EQ (runCtl ({ "mute", "master", "off" }), 0);
    // Unmuting brings back the fader's -12, which the panel must have kept through the mute.
    EXPECT_TRUE (waitForSimulatorVolume (4, -12.0));
}

TEST_F (ControlCommand, TwoCommandsAtOnceTakeTurnsAndNeitherChangeIsLost)
{
    std::vector<std::unique_ptr<juce::ChildProcess>> commands;

    // All four are started before any is waited for, so that they overlap. Each lowers channel 1
    // by 1 dB, giving -4.0 in total; if two read the same old value, the sum would stop at -3.0.
    for (int i = 0; i < 4; ++i)
        commands.push_back (startCtl ({ "nudge", "1", "-1" }));

    for (auto& command : commands)
    {
        ASSERT_NE (command, nullptr);
        // Reading to the end of the output first keeps a command from blocking on a full pipe
        // while the test waits for it to finish.
        command->readAllProcessOutput();
        ASSERT_TRUE (command->waitForProcessToFinish (20000));
        EXPECT_EQ (command->getExitCode(), 0u);
    }

    EXPECT_EQ (readSetting ("CH12Left"), juce::String ("-4.0"));
    EXPECT_EQ (simulatorVolume (1), -4.0);
}
} // namespace

namespace
{
/** Config: Factory Defaults, Sample rate ▸, Presets ▸ (Save As…, Load ▸, Delete ▸). */
const juce::StringArray toPresets { "Down", "Down", "Down", "Right" };

juce::StringArray keys (juce::StringArray path, const juce::StringArray& more)
{
    // The path is a copy, so the shared constant stays as it is for the next walk.
    path.addArray (more);
    return path;
}

TEST_F (ControlCommand, ThePresetsMenuSavesAndLoads)
{
    startPanelAndWaitForControls();
    const auto windowsAtRest = windows.findAllWindows().size();
    ASSERT_EQ (runCtl ({ "volume", "5", "-24" }), 0);

    // The walk ends with the Presets submenu open on its first item, Save As…, which Return
    // chooses.
    ASSERT_TRUE (menuStrip().choose (1, keys (toPresets, { "Return" })));
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return windows.findWindows ("Save Preset").size() == 1; },
                                       livenessTimeoutMs))
        << "no name was asked for";
    const auto dialog = windows.findWindows ("Save Preset").getFirst();

    // Focused as a window manager would focus a new dialog (the test's display runs none).
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", juce::String ((juce::int64) dialog) }));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "30", "Studio" }));
    // Gives the dialog time to draw the typed name before the screenshot.
    juce::Thread::sleep (300);
    saveScreenshot (windows.capture (windows.getBounds (dialog)), "presets-save-as");
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return presetFile ("Studio").existsAsFile(); },
                                       livenessTimeoutMs))
        << "the preset was not saved";
    EXPECT_NE (presetFile ("Studio").loadFileAsString().indexOf ("fader 5 -24.0"), -1);

    // Moves the fader away from the saved -24, so that its return to -24 can only come from
    // loading the preset.
    ASSERT_EQ (runCtl ({ "volume", "5", "-40" }), 0);
    // Menu keys sent while the last windows are still closing could go to the wrong one, so the
    // order is: wait, focus the panel, then walk.
    ASSERT_TRUE (waitForMenusClosed (windowsAtRest));
    ASSERT_TRUE (focusPanel());
    // Down moves from Save As… to Load, Right opens its list, and Return takes the first entry,
    // the only preset saved here.
    ASSERT_TRUE (menuStrip().choose (1, keys (toPresets, { "Down", "Right", "Return" })));
    EXPECT_TRUE (waitForSimulatorVolume (5, -24.0)) << "the preset was not loaded";
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return readSetting ("CH56Left") == juce::String ("-24.0"); },
                                       livenessTimeoutMs))
        << "the load was not stored";
}

TEST_F (ControlCommand, ThePresetsMenuDeletesAfterAsking)
{
    startPanelAndWaitForControls();
    ASSERT_EQ (runCtl ({ "preset", "save", "Studio" }), 0);
    ASSERT_TRUE (presetFile ("Studio").existsAsFile());

    ASSERT_TRUE (menuStrip().choose (1, keys (toPresets, { "Up", "Right", "Return" }))); // up from the top: the last item
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return windows.findWindows ("Delete Preset").size() == 1; },
                                       livenessTimeoutMs))
        << "the deletion was not confirmed first";
    // While the question is open the file must still be there; only the Return below confirms the
    // deletion.
    EXPECT_TRUE (presetFile ("Studio").existsAsFile());
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", juce::String ((juce::int64) windows.findWindows ("Delete Preset").getFirst()) }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return ! presetFile ("Studio").exists(); },
                                       livenessTimeoutMs))
        << "the preset was not deleted";
}
} // namespace

namespace
{
/** pelvano-hw started from a preset, on a display of its own like the other programs. */
class PresetSimulator : public EndToEndTest
{
};

TEST_F (PresetSimulator, StartsInThePresetsStateAndRefusesAFileThatIsNone)
{
    Preset preset;
    // Eight different values, so that a mix-up of channels would show. Index 2 is channel 3, which
    // is muted and therefore reads -63.5 rather than -3.
    preset.state.faders = { -1, -2, -3, -4, -5, -6, -7, -8 };
    preset.state.mutes[2] = true;
    preset.rate = 96000.0;
    const auto file = getSettingsFile().getSiblingFile ("shown.preset");
    ASSERT_TRUE (presets::write (file, preset));

    const auto bad = getSettingsFile().getSiblingFile ("bad.preset");
    // The first line is that of a preset, but the fader's value is a word instead of a number.
    ASSERT_TRUE (bad.replaceWithText ("Pelvano preset 1\nfader 1 loud\n"));
    auto& refused = startProgram (PELVANO_HW_PATH, { "load", bad.getFullPathName() });
    EXPECT_EQ (refused.waitForExit (10000), std::optional<int> (2));
    // Checked before the valid preset is started, because from then on a status call is meant to
    // succeed.
    EXPECT_NE (runHw ({ "status" }), 0) << "nothing serves";

    startProgram (PELVANO_HW_PATH, { "load", file.getFullPathName() });
    juce::String output;
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return runHw ({ "status" }, &output) == 0; },
                                       livenessTimeoutMs));
    const auto status = juce::JSON::parse (output);
    EXPECT_EQ ((double) status["volume_db"][0], -1.0);
    EXPECT_EQ ((double) status["volume_db"][2], -63.5); // muted
    EXPECT_EQ ((double) status["volume_db"][7], -8.0);
    EXPECT_EQ ((int) status["rate"], 96000);
}
} // namespace

namespace
{
/** Config: Factory Defaults, Sample rate ▸, Presets ▸, Restore at Plug-in and Login. */
const juce::StringArray toRestoreItem { "Down", "Down", "Down", "Down", "Return" };

class RestoreMenuItem : public ControlCommand
{
protected:
    juce::File maskFile() const { return getSettingsFile().getParentDirectory().getSiblingFile ("systemd").getChildFile ("user/pelvano-restore.service"); }
    // systemd masks a unit through a symbolic link to /dev/null, so both the link and its target
    // are checked.
    bool isMasked() const { return maskFile().isSymbolicLink() && maskFile().getNativeLinkedTarget() == "/dev/null"; }
};

TEST_F (RestoreMenuItem, TurnsTheRestoreAtPlugInAndLoginOffByMaskingIt)
{
    startPanelAndWaitForControls();
    ASSERT_TRUE (menuStrip().choose (1, toRestoreItem));
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return isMasked(); },
                                       livenessTimeoutMs))
        << "the service was not masked";
}

TEST_F (RestoreMenuItem, TurnsItOnAgainByUnmaskingIt)
{
    // The link needs its directory, and both are made before the panel starts, so that the panel
    // finds the service masked.
    ASSERT_TRUE (maskFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (maskFile(), false));
    startPanelAndWaitForControls();
    // The same menu item as in the test above; only the state found at the start differs, so
    // together they show that it toggles.
    ASSERT_TRUE (menuStrip().choose (1, toRestoreItem));
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return ! maskFile().isSymbolicLink(); },
                                       livenessTimeoutMs))
        << "the service was not unmasked";
}
} // namespace
