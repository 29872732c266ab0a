/*
 * Runs the command-line tool's entry point inside the test process against a simulated interface,
 * then compares three results: the exit code and output, the simulator's volumes, and the settings
 * on disk. Environment variables lead the command to the simulator and to temporary folders, so
 * the fixture must be set up before the first run. Some tests put a listening panel in the way, to
 * show that the command then leaves the interface alone. Others cover presets, the restore at
 * start-up and the doctor's report.
 */
#include "../platform/ServedSimulator.h"
#include "CtlCommandLine.h"
#include "app/SingleInstanceChannel.h"
#include "platform/CoreAudio.h"
#include "state/Preset.h"
#include "support/MessageLoop.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

namespace
{
/** The command on a simulator served in the test, with settings and runtime folders of its own. */
class CtlCommand : public ::testing::Test
{
protected:
    // The command picks its machine from these variables, so the simulator has to be listening
    // first: its socket path is what gets passed on.
    void SetUp() override
    {
        ASSERT_TRUE (simulator.start());
        ::setenv ("PELVANO_MACHINE", "simulator", 1);
        ::setenv ("PELVANO_HW_SOCKET", simulator.getSocketPath().c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv ("PELVANO_MACHINE");
        ::unsetenv ("PELVANO_HW_SOCKET");
    }

    // Empties both streams first, so checks after a run see the output of that run alone.
    int run (const std::vector<std::string>& arguments)
    {
        out.str ({});
        err.str ({});
        return ctl::run (arguments, out, err);
    }

    // Reads the simulated device directly rather than asking the command, so a wrong report cannot
    // hide a wrong volume. Index 0 is channel 1. The device must be present, as the lookup is
    // dereferenced.
    std::vector<float> volumes() { return simulator.getMachine().findAudioDevice (simulator.pelvanoObject())->outputVolumesDb; }

    // Opens the file anew on each call, so the value comes from disk and not from something cached
    // by an earlier check. "(absent)" tells a missing key from an empty value.
    juce::String stored (const juce::String& key) const
    {
        juce::PropertiesFile file (folder.getSettingsFile(), {});
        return file.getValue (key, "(absent)");
    }

    // Declared before the simulator, so the folders are redirected before it is constructed and
    // put back after it is gone.
    ScopedSettingsFolder folder;
    ServedSimulator simulator;
    std::ostringstream out, err;
};

TEST_F (CtlCommand, EachVerbChangesTheInterfaceAndIsStoredUnderThePanelsKeys)
{
    EXPECT_EQ (run ({ "volume", "3", "-10" }), ctl::done);
    EXPECT_EQ (volumes()[2], -10.0f);
    EXPECT_EQ (volumes()[3], -10.0f); // linked: the pair keeps its offset of 0
    EXPECT_EQ (stored ("CH34Right"), "-10.0");

    // Both channels stand at -10, so a nudge of -1.5 brings them to -11.5.
    EXPECT_EQ (run ({ "nudge", "3/4", "-1.5" }), ctl::done);
    EXPECT_EQ (volumes()[3], -11.5f);

    // Muting channel 5 takes its linked partner along: both outputs drop to -63.5, the bottom of
    // the range, and channel 6's mute is stored as well.
    EXPECT_EQ (run ({ "mute", "5", "on" }), ctl::done);
    EXPECT_EQ (volumes()[4], -63.5f);
    EXPECT_EQ (volumes()[5], -63.5f);
    EXPECT_EQ (stored ("mute6"), "true");

    EXPECT_EQ (run ({ "link", "7/8", "off" }), ctl::done);
    EXPECT_EQ (stored ("link78"), "false");
    // With the pair unlinked, channel 8 moves alone and channel 7 stays at 0.
    EXPECT_EQ (run ({ "volume", "8", "-20" }), ctl::done);
    EXPECT_EQ (volumes()[6], 0.0f);
    EXPECT_EQ (volumes()[7], -20.0f);

    EXPECT_EQ (run ({ "rate", "96000" }), ctl::done);
    EXPECT_EQ (simulator.getMachine().findAudioDevice (simulator.pelvanoObject())->nominalRate, 96000.0);

    // Goes back on each change made above: volumes, mute, link and sample rate.
    EXPECT_EQ (run ({ "defaults" }), ctl::done);
    EXPECT_EQ (volumes(), std::vector<float> (8, 0.0f));
    EXPECT_EQ (stored ("mute6"), "false");
    EXPECT_EQ (stored ("link78"), "true");
    EXPECT_EQ (simulator.getMachine().findAudioDevice (simulator.pelvanoObject())->nominalRate, 48000.0);
    EXPECT_TRUE (err.str().empty()) << err.str();
}

TEST_F (CtlCommand, MasterVolumePutsEachSidesLoudestChannelThereKeepingOffsets)
{
    // Channels 1 and 2 can only differ once their link is off; the other pairs stay linked and
    // move as one.
    ASSERT_EQ (run ({ "link", "1/2", "off" }), ctl::done);
    ASSERT_EQ (run ({ "volume", "1", "-4" }), ctl::done);
    ASSERT_EQ (run ({ "volume", "2", "-2" }), ctl::done);
    ASSERT_EQ (run ({ "volume", "3/4", "-10" }), ctl::done);
    ASSERT_EQ (run ({ "volume", "5/6", "-20" }), ctl::done);
    ASSERT_EQ (run ({ "volume", "7/8", "-30" }), ctl::done);

    EXPECT_EQ (run ({ "volume", "master", "-6" }), ctl::done);
    // The left side's loudest channel is 1 at -4, so the odd channels all drop by 2: -4, -10, -20,
    // -30 become -6, -12, -22, -32. The right side's loudest is 2 at -2, so the even ones drop by
    // 4: -2, -10, -20, -30 become -6, -14, -24, -34.
    const std::vector<float> expected { -6, -6, -12, -14, -22, -24, -32, -34 };
    EXPECT_EQ (volumes(), expected);
}

TEST_F (CtlCommand, AValueOutsideTheRangeIsRefusedAndChangesNothing)
{
    ASSERT_EQ (run ({ "volume", "1", "-12" }), ctl::done);

    // -64 and 0.5 are one step outside either end. "nan" and "-inf" matter because common number
    // parsers accept them, and a NaN slips through plain range comparisons.
    for (const auto* value : { "-64", "0.5", "abc", "nan", "-inf" })
    {
        EXPECT_EQ (run ({ "volume", "1", value }), ctl::usageError) << value;
        EXPECT_NE (err.str().find ("pelvanoctl: "), std::string::npos);
    }

    EXPECT_EQ (volumes()[0], -12.0f);
    EXPECT_EQ (stored ("CH12Left"), "-12.0");
}

// Unlike a volume outside the range, a nudge past the end succeeds and is cut short: -1 + 3 would
// be 2 and stops at 0, -62 - 3 would be -65 and stops at -63.5.
TEST_F (CtlCommand, ANudgeStopsAtTheEndAndSaysSo)
{
    ASSERT_EQ (run ({ "volume", "1", "-1" }), ctl::done);
    EXPECT_EQ (run ({ "nudge", "1", "+3" }), ctl::done);
    EXPECT_NE (out.str().find ("stopped at 0 dB, the top of the range"), std::string::npos) << out.str();
    EXPECT_EQ (volumes()[0], 0.0f);

    ASSERT_EQ (run ({ "volume", "1", "-62" }), ctl::done);
    EXPECT_EQ (run ({ "nudge", "1", "-3" }), ctl::done);
    EXPECT_NE (out.str().find ("stopped at -63.5 dB, the bottom of the range"), std::string::npos) << out.str();
    EXPECT_EQ (volumes()[0], -63.5f);
    EXPECT_EQ (run ({ "nudge", "1", "3" }), ctl::usageError); // a distance needs its sign
}

TEST_F (CtlCommand, BadArgumentsAreAUsageError)
{
    // In order: no verb, missing values, a channel beyond 8, a single channel where a pair is
    // needed, a word that is no switch position, an unsupported rate, an unknown verb and an
    // unknown option.
    for (const auto& arguments : std::vector<std::vector<std::string>> { {}, { "volume" }, { "volume", "9", "-3" }, { "link", "3", "on" }, { "mute", "1", "maybe" }, { "rate", "47000" }, { "frobnicate" }, { "status", "--xml" } })
        EXPECT_EQ (run (arguments), ctl::usageError);
}

// The help and the refusals quote the range and the rates as the user types them.
TEST (CtlCommandTexts, QuoteTheFaderRangeAndEveryRateItTakes)
{
    const auto help = ctl::usage();
    EXPECT_NE (help.find ("DB     -63.5 to 0, in 0.5 dB steps\n"), std::string::npos) << help;
    EXPECT_NE (help.find ("pelvanoctl rate 32000|44100|48000|88200|96000|176400|192000\n"), std::string::npos) << help;

    // The parser is called directly here, so these texts need neither a simulator nor the fixture.
    EXPECT_EQ (ctl::parse ({ "rate", "47000" }).error, "'47000' is none of the rates 32000 44100 48000 88200 96000 176400 192000");
    EXPECT_EQ (ctl::parse ({ "volume", "1", "-64" }).error, "-64 dB is outside the faders' range, -63.5 to 0 dB");

    for (const auto* rate : { "32000", "44100", "48000", "88200", "96000", "176400", "192000" })
        EXPECT_EQ (ctl::parse ({ "rate", rate }).rate, std::stod (rate)) << rate;
}

TEST (CtlCommandTexts, NameEveryChannelAndPairItTakes)
{
    const auto help = ctl::usage();
    EXPECT_NE (help.find ("CH is 1-8, PAIR one of 1/2 3/4 5/6 7/8. "), std::string::npos) << help;
    EXPECT_EQ (ctl::parse ({ "volume", "9", "-3" }).error, "'9' is no channel (1-8), pair (1/2, 3/4, 5/6, 7/8) or master");
    EXPECT_EQ (ctl::parse ({ "link", "3", "on" }).error, "'3' is no pair (1/2, 3/4, 5/6, 7/8) or master");
}

TEST_F (CtlCommand, StatusJsonFollowsItsSchema)
{
    // Master mute covers both sides, so channel 8 reports its fader still at 0 dB while its output
    // is at -63.5. The two fields must stay apart, or a reader could not tell which volume comes
    // back after unmuting.
    ASSERT_EQ (run ({ "mute", "master", "on" }), ctl::done);
    ASSERT_EQ (run ({ "status", "--json" }), ctl::done);
    const auto status = juce::JSON::parse (out.str());

    EXPECT_EQ ((int) status["schema"], 1);
    EXPECT_TRUE ((bool) status["present"]);
    EXPECT_EQ ((int) status["rate"], 48000);
    ASSERT_EQ (status["channels"].size(), 8);
    EXPECT_EQ ((int) status["channels"][7]["channel"], 8);
    EXPECT_EQ ((double) status["channels"][7]["volume_db"], 0.0);
    EXPECT_TRUE ((bool) status["channels"][7]["muted"]);
    EXPECT_EQ ((double) status["channels"][7]["output_db"], -63.5);
    ASSERT_EQ (status["pairs"].size(), 4);
    EXPECT_EQ (status["pairs"][3]["pair"].toString(), "7/8");
    EXPECT_TRUE ((bool) status["master"]["muted_left"]);
    EXPECT_TRUE ((bool) status["master"]["linked"]);
}

TEST_F (CtlCommand, WithoutAnInterfaceItSaysWhyInOneLineAndStoresNothing)
{
    // The simulator still answers but has no device left, which is a different case from one that
    // has stopped.
    simulator.getMachine().removeAudioDevice (simulator.pelvanoObject());
    EXPECT_EQ (run ({ "volume", "1", "-3" }), ctl::noInterface);
    const auto message = err.str();
    EXPECT_EQ (std::count (message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE (folder.getSettingsFile().existsAsFile());

    EXPECT_EQ (run ({ "status", "--json" }), ctl::noInterface);
    EXPECT_FALSE ((bool) juce::JSON::parse (out.str())["present"]);
}

TEST_F (CtlCommand, APanelThatTakesNoCommandsIsToldAndNothingChanges)
{
    SingleInstanceChannel oldPanel;
    // Listening without a handler for requests makes this panel one that takes no commands. The
    // command must then refuse instead of changing the interface behind the panel's back.
    ASSERT_TRUE (oldPanel.startListening ([] (const juce::String&) {}));

    EXPECT_EQ (run ({ "volume", "1", "-3" }), ctl::noInterface);
    EXPECT_NE (err.str().find ("older"), std::string::npos) << err.str();
    EXPECT_EQ (volumes()[0], 0.0f);
    EXPECT_FALSE (folder.getSettingsFile().existsAsFile());
}

TEST_F (CtlCommand, WithAPanelRunningThePanelCarriesTheRequestOut)
{
    std::vector<std::string> asked;
    SingleInstanceChannel panel;
    // The second callback receives the command's arguments and supplies the reply, whose 0 becomes
    // the exit code and whose text is printed unchanged.
    ASSERT_TRUE (panel.startListening ([] (const juce::String&) {}, [&asked] (const std::vector<std::string>& arguments)
                                       {
        asked = arguments;
        return controlchannel::Reply { 0, "done by the panel\n", {} }; }));

    // -1 means that the command has not returned yet; it is atomic because the command's thread
    // writes it while this one polls.
    std::atomic<int> exitCode { -1 };
    // Needs a thread of its own: run waits for the panel's answer, and calling it here would block
    // the message loop that has to give that answer.
    std::thread command ([&]
                         { exitCode = run ({ "mute", "3/4", "toggle" }); });

    // The panel answers on its message thread, which is this one.
    EXPECT_TRUE (pumpUntil ([&]
                            { return exitCode != -1; },
                            5000));
    // Joined before out is read, since the command's thread writes to it.
    command.join();

    EXPECT_EQ (exitCode, ctl::done);
    EXPECT_EQ (asked, (std::vector<std::string> { "mute", "3/4", "toggle" }));
    EXPECT_EQ (out.str(), "done by the panel\n");
    EXPECT_EQ (volumes()[2], 0.0f); // the command itself touched nothing
}
} // namespace

namespace
{
TEST_F (CtlCommand, ApplyPushesTheStoredStateAndAgainOverAnotherProgramsRestore)
{
    juce::StringPairArray stored;
    // Three keys are enough, because the others fall back to the factory state: faders at 0, mutes
    // off, links on.
    stored.set ("CH12Left", "-20.0");
    stored.set ("CH12Right", "-20.0");
    stored.set ("mute8", "true");
    folder.writeSettingsFile (makeSettingsText (stored));

    auto& machine = simulator.getMachine();
    const auto pelvano = simulator.pelvanoObject();
    std::atomic<bool> restored { false };

    // Another program's restore lands a second after the arrival, with volumes of its own.
    std::thread otherProgram ([&]
                              {
        juce::Thread::sleep (1000);
        // The last number in the address is the channel. Channel 1 goes to 0 and channel 8 to -3,
        // both unlike the stored state, so the final check fails if apply pushes once and returns
        // before this second has passed.
        machine.setAudioProperty (pelvano, { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 1 }, 0.0f);
        machine.setAudioProperty (pelvano, { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 8 }, -3.0f);
        restored = true; });

    EXPECT_EQ (run ({ "apply" }), ctl::done);
    otherProgram.join();

    ASSERT_TRUE (restored);
    // Channel 8 stands at -63.5 because it is muted, not because of its stored volume.
    const std::vector<float> expected { -20, -20, 0, 0, 0, 0, 0, -63.5 };
    EXPECT_EQ (volumes(), expected);
}

TEST_F (CtlCommand, ApplyWithNoPelvanoIsDone)
{
    simulator.getMachine().removeAudioDevice (simulator.pelvanoObject());
    // With nothing to restore, apply succeeds silently, where the volume verb reports noInterface.
    EXPECT_EQ (run ({ "apply" }), ctl::done);
    EXPECT_TRUE (err.str().empty());
}
} // namespace

namespace
{
TEST_F (CtlCommand, APresetSavedListedLoadedAndDeleted)
{
    ASSERT_EQ (run ({ "volume", "1", "-12" }), ctl::done);
    ASSERT_EQ (run ({ "mute", "7", "on" }), ctl::done);
    ASSERT_EQ (run ({ "preset", "save", "late night" }), ctl::done);
    // Moves everything away from the saved state, so the load below has something to bring back.
    ASSERT_EQ (run ({ "defaults" }), ctl::done);

    EXPECT_EQ (run ({ "preset", "list" }), ctl::done);
    EXPECT_EQ (out.str(), "late night\n");

    EXPECT_EQ (run ({ "preset", "load", "late night" }), ctl::done);
    // Channel 1 was set and channel 7 muted; their linked partners 2 and 8 were saved with them,
    // which the checks on channel 8 and on CH12Right confirm.
    EXPECT_EQ (volumes()[0], -12.0f);
    EXPECT_EQ (volumes()[7], -63.5f);
    EXPECT_EQ (stored ("CH12Right"), "-12.0"); // saved like any change
    EXPECT_EQ (stored ("mute8"), "true");

    EXPECT_EQ (run ({ "preset", "delete", "late night" }), ctl::done);
    EXPECT_EQ (run ({ "preset", "list" }), ctl::done);
    EXPECT_EQ (out.str(), "");
    EXPECT_EQ (run ({ "preset", "load", "late night" }), ctl::usageError);
}

TEST_F (CtlCommand, ADamagedOrForeignPresetIsRefusedAndNothingIsApplied)
{
    ASSERT_EQ (run ({ "volume", "1", "-12" }), ctl::done);
    ASSERT_EQ (run ({ "preset", "save", "good" }), ctl::done);
    const auto text = presets::getFile ("good").loadFileAsString();

    // The last line spoilt: everything before it would be a valid change.
    presets::getFile ("damaged").replaceWithText (text.replace ("link master on", "link master maybe"));
    folder.getSettingsFile().copyFileTo (presets::getFile ("foreign"));
    // Differs from the -12 in the preset, so even a partly applied load would show in the volume
    // or in the stored value.
    ASSERT_EQ (run ({ "volume", "1", "-30" }), ctl::done);

    for (const auto* name : { "damaged", "foreign" })
    {
        EXPECT_EQ (run ({ "preset", "load", name }), ctl::usageError) << name;
        EXPECT_NE (err.str().find ("refused"), std::string::npos) << err.str();
        EXPECT_EQ (volumes()[0], -30.0f);
        EXPECT_EQ (stored ("CH12Left"), "-30.0");
    }

    EXPECT_EQ (run ({ "preset", "import", folder.getSettingsFile().getFullPathName().toStdString() }), ctl::usageError);
    // A name with a path in it is refused before any file is made, as the next check confirms for
    // the folder above the presets.
    EXPECT_EQ (run ({ "preset", "save", "../escape" }), ctl::usageError);
    EXPECT_FALSE (presets::getFolder().getSiblingFile ("escape.preset").exists());
}

TEST_F (CtlCommand, APresetExportedAndImportedElsewhereLoadsTheSame)
{
    ASSERT_EQ (run ({ "volume", "3/4", "-6" }), ctl::done);
    ASSERT_EQ (run ({ "preset", "save", "mix" }), ctl::done);
    // Lies beside the config folder, still inside the temporary root, so it is removed with the
    // rest.
    const auto exported = folder.getConfigHome().getSiblingFile ("shared.preset");

    EXPECT_EQ (run ({ "preset", "export", "mix", exported.getFullPathName().toStdString() }), ctl::done);
    EXPECT_EQ (run ({ "preset", "export", "mix", exported.getFullPathName().toStdString() }), ctl::usageError); // never replaced
    EXPECT_EQ (run ({ "preset", "import", exported.getFullPathName().toStdString() }), ctl::done);
    ASSERT_EQ (run ({ "defaults" }), ctl::done);
    // Import takes the preset's name from the file name: shared.preset becomes "shared", although
    // it was saved as "mix".
    EXPECT_EQ (run ({ "preset", "load", "shared" }), ctl::done);
    EXPECT_EQ (volumes()[3], -6.0f);
}
//==============================================================================
/** What the doctor finds on the simulator as it stands after a step. */
struct DoctorCase
{
    const char* name;
    std::function<void (ServedSimulator&)> step;
    int exitCode;
    const char* finding; ///< nullptr: nothing in the way
};

// Takes the parameter through WithParamInterface because CtlCommand already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class CtlDoctor : public CtlCommand,
                  public ::testing::WithParamInterface<DoctorCase>
{
};

TEST_P (CtlDoctor, SaysWhatStandsInTheWayWithItsFixAndTheVersions)
{
    // Runs after SetUp, so the step alters a simulator that is already serving.
    GetParam().step (simulator);
    EXPECT_EQ (run ({ "doctor" }), GetParam().exitCode) << out.str();
    const auto report = out.str();

    // With no finding the report must open with the all-clear; otherwise the finding has to be a
    // list item with its fix on the very next line.
    if (GetParam().finding == nullptr)
        EXPECT_EQ (report.rfind ("Nothing stands in the way of a working Pelvano.\n", 0), 0u) << report;
    else
        EXPECT_NE (report.find ("  - " + std::string (GetParam().finding) + "\n    fix: "), std::string::npos) << report;

    EXPECT_NE (report.find ("Versions (for a bug report):\n  pelvano: "), std::string::npos) << report;
    EXPECT_FALSE (folder.getSettingsFile().existsAsFile()) << "the doctor only looks";
}

// The last two cases share an exit code but not a finding: removing the device leaves a simulator
// that answers, stopping it leaves none.
const DoctorCase doctorCases[] {
    { "AllWell", [] (ServedSimulator&) {}, ctl::done, nullptr },
    { "NoPelvanoPlugged", [] (ServedSimulator& s)
      { s.getMachine().removeAudioDevice (s.pelvanoObject()); },
      ctl::noInterface,
      "No Pelvano is plugged into the simulator" },
    { "SimulatorGone", [] (ServedSimulator& s)
      { s.stop(); },
      ctl::noInterface,
      "The simulator does not answer" },
};

INSTANTIATE_TEST_SUITE_P (CtlCommand, CtlDoctor, ::testing::ValuesIn (doctorCases), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
