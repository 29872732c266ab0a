/*
 * Runs the command line program against a rig's card and compares exit codes, reports and the dB
 * values the mixer holds afterwards. A table drives sequences of verbs, and single tests cover
 * apply, status and doctor, some of them through a running panel. The last fixture adds a PipeWire
 * session that the card joins late, so that a volume restore lands after the stored state was
 * pushed. Channels count from 1 on the command line and from 0 in the vectors compared here.
 */
#include "device/ArrivalRestore.h"
#include "rig/RouteRestoreStandIn.h"
#include "support/ChildProgram.h"
#include "support/LinuxPanel.h"
#include "support/PipeWireRig.h"

#include <cmath>
#include <filesystem>

namespace
{
constexpr float atLowestStep = -1000.0f; // what a mute leaves: the card's lowest step

/** pelvanoctl on the Linux machine over the rig, without a panel unless the test starts one. */
class LinuxControlCommand : public LinuxPanel
{
protected:
    /** Each output's dB as the card's mixer holds it; atLowestStep for a channel at its floor. */
    std::vector<float> cardOutputs() const
    {
        std::vector<float> outputs;

        // The lowest step is asked for first, so a muted channel gives the marker value whatever
        // dB the card names for its floor. A failed read becomes NAN, which equals nothing, so
        // that channel fails the comparison instead of passing as some level.
        for (int channel = 0; channel < 8; ++channel)
            outputs.push_back (alsa.isAtLowestStep ("pelvano", channel) ? atLowestStep : alsa.readDb ("pelvano", channel).value_or (NAN));

        return outputs;
    }

    /** Another program holds the card's playback open: a program of that name, as the kernel
        shows it. */
    void holdThePlaybackWith (const std::string& name)
    {
        // The kernel names a process after its executable file, so a copy of sleep under the
        // wanted name is enough. copy_file does not overwrite: a second call with the same name in
        // the same rigRoot throws.
        const auto program = rigRoot.getChildFile (name).getFullPathName().toStdString();
        std::filesystem::copy_file ("/bin/sleep", program);
        holder = std::make_unique<linuxtest::ChildProgram> (std::vector<std::string> { program, "60" }, linuxtest::Environment(),
                                                            rigRoot.getChildFile ("holder.log").getFullPathName().toStdString());
        // Comes after the start because the rig needs the pid of a live process. The program
        // sleeps for 60 seconds, which bounds how long a test may take to ask for its report.
        usb.showPlaybackHeldBy (AlsaRig::pelvanoCardIndex, (int) holder->getPid());
    }

    // The exact text doctor has to print, with the pid both in the finding and in the kill
    // command. It reads holder, so holdThePlaybackWith must have run, and with the name
    // speaker-test, which is fixed here.
    std::string holderFinding() const
    {
        const auto pid = std::to_string (holder->getPid());
        return "  - Another program, speaker-test (process " + pid + "), holds the Pelvano's output pcm0p/sub0 exclusively, so PipeWire cannot open it\n"
                                                                     "    fix: close it, or end it: kill " +
               pid + "\n";
    }

    std::unique_ptr<linuxtest::ChildProgram> holder;
};

/** A sequence of verbs, each with its exit code, and what the card's outputs hold after it. */
struct VerbCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::pair<std::vector<std::string>, int>> commands; // no JUCE objects in a static table
    std::vector<float> outputs;
};

// WithParamInterface instead of TestWithParam, because the fixture already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class LinuxControlCommandVerb : public LinuxControlCommand,
                                public ::testing::WithParamInterface<VerbCase>
{
};

TEST_P (LinuxControlCommandVerb, ChangesTheCardsMixerAsThePanelWould)
{
    for (const auto& [words, exitCode] : GetParam().commands)
    {
        juce::StringArray arguments;

        for (const auto& word : words)
            arguments.add (word);

        // Stops at the first unexpected exit code, since later verbs build on the state the
        // earlier ones left.
        ASSERT_EQ (runCtl (arguments), exitCode) << arguments.joinIntoString (" ");
    }

    EXPECT_EQ (cardOutputs(), GetParam().outputs);
    EXPECT_EQ (alsa.readSwitch ("pelvano"), std::optional<bool> (true)) << "a mute is the floor, never the card's switch";
}

// Outputs start at 0 dB and linked in pairs, so a verb on channel 3 moves 4 as well. Master shifts
// each output by the same amount: with 3/4 at -10 and the rest at 0, master at -6 gives -16 and
// -6. A volume of -64 is refused with exit code 2 and leaves the earlier -3 in place, while a rate
// that cannot be set exits with 1.
const VerbCase verbCases[] {
    { "VolumeMovesTheLinkedPair", { { { "volume", "3", "-10" }, 0 } }, { 0, 0, -10, -10, 0, 0, 0, 0 } },
    { "NudgeMovesAPair", { { { "nudge", "5/6", "-1.5" }, 0 } }, { 0, 0, 0, 0, -1.5f, -1.5f, 0, 0 } },
    { "MuteOfALinkedChannelMutesItsPair", { { { "mute", "7", "on" }, 0 } }, { 0, 0, 0, 0, 0, 0, atLowestStep, atLowestStep } },
    { "MuteToggledTwiceGivesTheVolumeBack", { { { "volume", "1/2", "-6" }, 0 }, { { "mute", "1/2", "toggle" }, 0 }, { { "mute", "1/2", "toggle" }, 0 } }, { -6, -6, 0, 0, 0, 0, 0, 0 } },
    { "AnUnlinkedChannelMovesAlone", { { { "link", "1/2", "off" }, 0 }, { { "volume", "2", "-20" }, 0 } }, { 0, -20, 0, 0, 0, 0, 0, 0 } },
    { "MasterKeepsTheOffsets", { { { "volume", "3/4", "-10" }, 0 }, { { "volume", "master", "-6" }, 0 } }, { -6, -6, -16, -16, -6, -6, -6, -6 } },
    { "MasterMuteMutesEveryOutput", { { { "mute", "master", "on" }, 0 } }, std::vector<float> (8, atLowestStep) },
    { "ARefusedValueChangesNothing", { { { "volume", "1", "-3" }, 0 }, { { "volume", "1", "-64" }, 2 } }, { -3, -3, 0, 0, 0, 0, 0, 0 } },
    { "DefaultsPutEveryOutputAtTheTop", { { { "volume", "1", "-30" }, 0 }, { { "mute", "8", "on" }, 0 }, { { "defaults" }, 0 } }, std::vector<float> (8, 0.0f) },
    { "APresetLoadsBack", { { { "volume", "5", "-12" }, 0 }, { { "preset", "save", "rig" }, 0 }, { { "defaults" }, 0 }, { { "preset", "load", "rig" }, 0 } }, { 0, 0, 0, 0, -12, -12, 0, 0 } },
    // Without the desktop's sound server the card has no rate to set for every program.
    { "RateIsRefusedWithoutPipeWire", { { { "volume", "1", "-2" }, 0 }, { { "rate", "96000" }, 1 } }, { -2, -2, 0, 0, 0, 0, 0, 0 } },
};

INSTANTIATE_TEST_SUITE_P (Verbs, LinuxControlCommandVerb, ::testing::ValuesIn (verbCases), [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (LinuxControlCommand, ApplyPushesTheStoredStateOverAnotherProgramsChange)
{
    ASSERT_EQ (runCtl ({ "volume", "1", "-9" }), 0);
    // Undoes the -9 on the first pair and also moves channel 3, which no verb has touched. Apply
    // must put both back, so it has to write the outputs left at their defaults too.
    setWithAmixer ("0dB,0dB,-40dB,0dB,0dB,0dB,0dB,0dB");

    EXPECT_EQ (runCtl ({ "apply" }), 0);
    EXPECT_EQ (cardOutputs(), (std::vector<float> { -9, -9, 0, 0, 0, 0, 0, 0 }));
}

TEST_F (LinuxControlCommand, StatusReadsTheCard)
{
    setWithAmixer ("0dB,0dB,-40dB,0dB,0dB,0dB,0dB,0dB");
    ASSERT_EQ (runCtl ({ "volume", "1", "-9" }), 0);
    juce::String output;

    ASSERT_EQ (runCtl ({ "status", "--json" }, &output), 0) << output;
    const auto status = juce::JSON::parse (output);
    EXPECT_TRUE ((bool) status["present"]);
    EXPECT_EQ ((double) status["channels"][0]["output_db"], -9.0);
}

TEST_F (LinuxControlCommand, DoctorNamesAnotherProgramHoldingTheOutputAndTheMissingSoundServer)
{
    holdThePlaybackWith ("speaker-test");
    juce::String report;

    // Exit code 1 goes with a report that has findings. This fixture starts no PipeWire session,
    // which is where the second finding comes from.
    EXPECT_EQ (runCtl ({ "doctor" }, &report), 1) << report;
    EXPECT_NE (report.indexOf (holderFinding()), -1) << report;
    EXPECT_NE (report.indexOf ("  - No PipeWire session answers\n    fix: start it: systemctl --user start pipewire wireplumber\n"), -1) << report;
    EXPECT_NE (report.indexOf ("\n  kernel: "), -1) << report;
}

TEST_F (LinuxControlCommand, DoctorThroughARunningPanelReportsWhatThePanelsMachineFinds)
{
    startPanelOnRig();
    holdThePlaybackWith ("speaker-test");
    juce::String report;

    EXPECT_EQ (runCtl ({ "doctor" }, &report), 1) << report;
    EXPECT_NE (report.indexOf (holderFinding()), -1) << report;
    EXPECT_NE (report.indexOf ("  - No PipeWire session answers\n"), -1) << report;
    EXPECT_TRUE (panel->isRunning());
}

TEST_F (LinuxControlCommand, VerbsThroughARunningPanelReachTheCard)
{
    startPanelOnRig();

    ASSERT_EQ (runCtl ({ "volume", "3/4", "-10" }), 0);
    ASSERT_EQ (runCtl ({ "mute", "8", "on" }), 0);

    // The outputs are polled because the panel may reach the card only after the verb has
    // returned. Muting 8 takes 7 along through their link.
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return cardOutputs() == std::vector<float> { 0, 0, -10, -10, 0, 0, atLowestStep, atLowestStep }; },
                                       livenessTimeoutMs))
        << ::testing::PrintToString (cardOutputs());
}
} // namespace

namespace
{
using linuxtest::PipeWireRig;

/** The session runs before the Pelvano's card joins it, as at a login or on a slow start: the
    sound server makes the card's device and node, and WirePlumber restores the volumes it saved
    for it, seconds after the card arrived and after the stored state was pushed. */
class LinuxArrivalBeforeTheSoundServer : public LinuxControlCommand
{
protected:
    void SetUp() override
    {
        LinuxControlCommand::SetUp();
        // Only the other card's sink is there at the start; the Pelvano's is added later by
        // joinTheSessionLater.
        pipeWire = std::make_unique<PipeWireRig> (std::vector<PipeWireRig::Sink> { PipeWireRig::otherCardSink (3) });
        const auto problem = pipeWire->start();
        ASSERT_EQ (problem, "") << problem;

        // Has to be filled before a test starts the panel or a verb, so that those programs find
        // the rig's session.
        for (const auto& [name, value] : pipeWire->getClientEnvironment())
            extraEnvironment[name] = value;
    }

    /** Well after the push, the card joins the session and its restore lands. */
    void joinTheSessionLater()
    {
        // One second more than the restore window, so a watch that counted the window from the
        // push alone would be over before the restore comes.
        juce::Thread::sleep ((int) (arrivalRestoreWindow + std::chrono::milliseconds (1000)).count());
        // Built before the card is added, so that it can see the node appear and then play the
        // restore. It lives only in this helper, hence the wait for its one restore before
        // returning.
        const RouteRestoreStandIn restore (alsa, [this]
                                           { return pipeWire->findNode (PipeWireRig::pelvanoSink().name).has_value(); });
        ASSERT_EQ (pipeWire->addCard (PipeWireRig::pelvanoSink()), "");
        ASSERT_TRUE (WindowProbe::waitFor ([&]
                                           { return restore.getRestores() == 1; },
                                           livenessTimeoutMs));
    }

    std::unique_ptr<PipeWireRig> pipeWire;
};

// What a volume of -9 on channel 1 leaves: the linked pair 1/2 lowered and the rest at 0 dB.
const std::vector<float> storedOutputs { -9, -9, 0, 0, 0, 0, 0, 0 };

TEST_F (LinuxArrivalBeforeTheSoundServer, ApplyWatchesUntilTheRestoreAtTheNodesComingAndEndsAtTheStoredValues)
{
    ASSERT_EQ (runCtl ({ "volume", "1", "-9" }), 0);
    // Started without waiting for its end, because apply has to be still watching while the card
    // joins the session below.
    const auto apply = startCtl ({ "apply" });
    ASSERT_NE (apply, nullptr);

    joinTheSessionLater();

    ASSERT_TRUE (apply->waitForProcessToFinish (30000));
    EXPECT_EQ (apply->getExitCode(), 0u);
    EXPECT_EQ (cardOutputs(), storedOutputs);
}

TEST_F (LinuxArrivalBeforeTheSoundServer, ThePanelAnswersTheRestoreAtTheNodesComingByTheSameRule)
{
    startPanelOnRig();
    ASSERT_EQ (runCtl ({ "volume", "1", "-9" }), 0); // through the panel, which stores it

    joinTheSessionLater();

    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return cardOutputs() == storedOutputs; },
                                       livenessTimeoutMs))
        << ::testing::PrintToString (cardOutputs());
    // Waits one more full window after the values first match, to show that they hold and were not
    // just passed through.
    juce::Thread::sleep ((int) arrivalRestoreWindow.count());
    EXPECT_EQ (cardOutputs(), storedOutputs);
}
} // namespace
