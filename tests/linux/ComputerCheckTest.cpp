#include "machines/linux/ComputerCheck.h"
#include "support/PipeWireRig.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <thread>

namespace
{
using linuxtest::PipeWireRig;

/** The look at the computer against a PipeWire session of the test's own. */
class ComputerCheck : public ::testing::Test
{
protected:
    PipeWireRig rig;
};

TEST_F (ComputerCheck, WithoutAPipeWireSessionSaysSoWithTheFix)
{
    rig.useInThisProcess(); // not started: nobody answers at its socket

    const auto findings = platform::findObstacles ({}, {});
    EXPECT_NE (findings.find ("No PipeWire session answers\tstart it: systemctl --user start pipewire wireplumber\n"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, FindsNothingOfPipeWireInTheWayOnAStockSession)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();

    const auto findings = platform::findObstacles ({}, {});
    EXPECT_EQ (findings.find ("PipeWire"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, FindsARateAnotherProgramForcedWithTheFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();
    ASSERT_EQ (rig.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "96000" }).status, 0);

    const auto findings = platform::findObstacles ({}, {});
    EXPECT_NE (findings.find ("PipeWire's rate is forced to 96000 Hz"), std::string::npos) << findings;
    EXPECT_NE (findings.find ("\trelease it: pw-metadata -n settings 0 clock.force-rate 0\n"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, PassesTheMachinesOwnPieceInTheWayOnWithItsFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();

    const auto findings = platform::findObstacles ("No access to the sound devices", {});
    EXPECT_EQ (findings.rfind ("No access to the sound devices\tadd yourself to the group 'audio'", 0), 0u) << findings;
}

/** The interface's card as the machine lists it: kernel card 7, the rig's sinks' card. */
platform::AlsaCard pelvanoCard()
{
    platform::AlsaCard card;
    card.identity = { "/devices/usb1/1-1/sound/card7", "hw:7", "Pelvano", "USB-Audio", "Pelvano", "Quor Sound Systems Pelvano", 7 };
    card.outputStreams = { 8 };
    card.playbackDevices = { 0 };
    return card;
}

//==============================================================================
/** The profile the desktop put the interface's card in: a row for each profile it offers. */
struct ProfileCase
{
    const char* name;
    PipeWireRig::Profile profile;
    const char* finding; ///< nullptr: the profile plays each output as the panel numbers them
};

class ComputerCheckOfAProfile : public ::testing::TestWithParam<ProfileCase>
{
protected:
    PipeWireRig rig { { PipeWireRig::pelvanoSink (GetParam().profile) } };
};

TEST_P (ComputerCheckOfAProfile, SaysWhenTheProfileReroutesOrSilencesOutputsWithTheFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();

    const auto findings = platform::findObstacles ({}, { pelvanoCard() });

    if (GetParam().finding == nullptr)
    {
        EXPECT_EQ (findings.find ("profile"), std::string::npos) << findings;
        return;
    }

    EXPECT_NE (findings.find (std::string ("The Pelvano is in the profile ") + GetParam().finding + "\t"), std::string::npos) << findings;
    EXPECT_NE (findings.find ("\tchoose its profile Pro Audio in the sound settings (pactl set-card-profile alsa_card.usb-Quor_Sound_Systems_Pelvano-00 pro-audio)\n"), std::string::npos) << findings;
}

const ProfileCase profileCases[] {
    // ALSA's USB-audio card file routes the surround PCM's FC/LFE to outputs 3/4 and RL/RR to 5/6.
    { "SurroundSevenOne", PipeWireRig::Profile::surround71, "'Analog Surround 7.1', which plays PipeWire's channels out of the outputs' order (FC on output 3, LFE on output 4, RL on output 5, RR on output 6)" },
    { "Stereo", PipeWireRig::Profile::stereo, "'Analog Stereo', which leaves outputs 3, 4, 5, 6, 7, 8 silent for every program" },
    { "ProAudio", PipeWireRig::Profile::proAudio, nullptr },
};

INSTANTIATE_TEST_SUITE_P (Profiles, ComputerCheckOfAProfile, ::testing::ValuesIn (profileCases), [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
/** Runs the look on a thread of its own in a mount namespace of its own, with empty folders
    mounted over the system's, so the test can put files where the system keeps them. */
std::string findObstaclesWithSystemFiles (const std::vector<std::string>& folders, const std::function<void()>& writeFiles)
{
    std::string findings, failure;

    std::thread look ([&]
                      {
        // The namespace is the thread's alone: the other threads keep the system's folders.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        {
            failure = "no mount namespace of its own (run as root)";
            return;
        }

        for (const auto& folder : folders)
            if (::mount ("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) != 0)
                failure += "no tmpfs over " + folder + "\n";

        writeFiles();
        findings = platform::findObstacles ({}, { pelvanoCard() }); });
    look.join();

    EXPECT_EQ (failure, "");
    return findings;
}

/** What another restore at a card's arrival has saved for the computer's cards. */
struct RestoreCase
{
    const char* name;
    std::function<void (const std::string& stateHome)> save;
    const char* finding; ///< nullptr: nothing restores the interface
};

class ComputerCheckOfAnotherRestore : public ::testing::TestWithParam<RestoreCase>
{
protected:
    PipeWireRig rig;
};

TEST_P (ComputerCheckOfAnotherRestore, SaysWhenAnotherProgramRestoresTheInterfaceAtArrivalWithTheFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();
    const auto stateHome = rig.getFolder() + "/state";
    ::setenv ("XDG_STATE_HOME", stateHome.c_str(), 1);

    const auto findings = findObstaclesWithSystemFiles ({ "/var/lib/alsa", "/etc/udev/rules.d" }, [&]
                                                        { GetParam().save (stateHome); });
    ::unsetenv ("XDG_STATE_HOME");

    if (GetParam().finding == nullptr)
        EXPECT_EQ (findings.find ("restores"), std::string::npos) << findings;
    else
        EXPECT_NE (findings.find (GetParam().finding), std::string::npos) << findings;
}

void writeText (const std::string& path, const std::string& text)
{
    std::filesystem::create_directories (std::filesystem::path (path).parent_path());
    std::ofstream (path) << text;
}

// As alsactl store writes them: one state block per card, named by the card's id.
constexpr auto pelvanoAlsaState = "state.Pelvano {\n\tcontrol.1 {\n\t\tiface MIXER\n\t\tname 'PCM Playback Volume'\n\t\tvalue.0 120\n\t}\n}\n";
constexpr auto otherAlsaState = "state.PCH {\n\tcontrol.1 {\n\t\tiface MIXER\n\t\tname 'Master Playback Volume'\n\t\tvalue 60\n\t}\n}\n";

// As WirePlumber's policy-device-routes.lua stores a route: the Device's name, direction, route, key.
constexpr auto pelvanoRoutes = "[default-routes]\n"
                               "alsa_card.usb-Quor_Sound_Systems_Pelvano-00:output:analog-output:channelVolumes=0.064;0.064;0.064;0.064;0.064;0.064;0.064;0.064;\n"
                               "alsa_card.usb-Quor_Sound_Systems_Pelvano-00:profile:analog-surround-71=analog-output;\n";
constexpr auto otherRoutes = "[default-routes]\n"
                             "alsa_card.pci-0000_00_1f.3:output:analog-output-speaker:channelVolumes=0.4;0.4;\n";

const RestoreCase restoreCases[] {
    { "AlsactlWithAPelvanoState", [] (const std::string&)
      { writeText ("/var/lib/alsa/asound.state", pelvanoAlsaState); },
      "alsactl restores its saved Pelvano state at every arrival (/usr/lib/udev/rules.d/90-alsa-restore.rules)\t"
      "keep Restore at Plug-in and Login on, or turn it off: sudo ln -s /dev/null /etc/udev/rules.d/90-alsa-restore.rules\n" },
    { "AlsactlWithOtherCardsOnly", [] (const std::string&)
      { writeText ("/var/lib/alsa/asound.state", otherAlsaState); },
      nullptr },
    { "AlsactlRuleMasked", [] (const std::string&)
      {
    writeText ("/var/lib/alsa/asound.state", pelvanoAlsaState);
    std::filesystem::create_symlink ("/dev/null", "/etc/udev/rules.d/90-alsa-restore.rules");
     },
      nullptr },
    { "WirePlumberWithPelvanoRoutes", [] (const std::string& stateHome)
      { writeText (stateHome + "/wireplumber/default-routes", pelvanoRoutes); },
      "WirePlumber restores its saved Pelvano volumes at every arrival (" },
    { "WirePlumberWithOtherCardsOnly", [] (const std::string& stateHome)
      { writeText (stateHome + "/wireplumber/default-routes", otherRoutes); },
      nullptr },
    };

INSTANTIATE_TEST_SUITE_P (Restores, ComputerCheckOfAnotherRestore, ::testing::ValuesIn (restoreCases), [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (ComputerVersions, NamesTheKernelDebianPipeWireAndWirePlumber)
{
    const auto versions = "\n" + platform::readVersions(); // each part at a line's start

    for (const auto* part : { "kernel: ", "Debian: 12", "PipeWire: 0.3", "WirePlumber: 0.4" })
        EXPECT_NE (versions.find (std::string ("\n") + part), std::string::npos) << part << " in\n"
                                                                                 << versions;
}
} // namespace
