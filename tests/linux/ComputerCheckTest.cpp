#include "machines/linux/ComputerCheck.h"
#include "support/PipeWireRig.h"

#include <gtest/gtest.h>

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

    const auto findings = platform::findObstacles ({});
    EXPECT_NE (findings.find ("No PipeWire session answers\tstart it: systemctl --user start pipewire wireplumber\n"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, FindsNothingOfPipeWireInTheWayOnAStockSession)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();

    const auto findings = platform::findObstacles ({});
    EXPECT_EQ (findings.find ("PipeWire"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, FindsARateAnotherProgramForcedWithTheFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();
    ASSERT_EQ (rig.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "96000" }).status, 0);

    const auto findings = platform::findObstacles ({});
    EXPECT_NE (findings.find ("PipeWire's rate is forced to 96000 Hz"), std::string::npos) << findings;
    EXPECT_NE (findings.find ("\trelease it: pw-metadata -n settings 0 clock.force-rate 0\n"), std::string::npos) << findings;
}

TEST_F (ComputerCheck, PassesTheMachinesOwnPieceInTheWayOnWithItsFix)
{
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();

    const auto findings = platform::findObstacles ("No access to the sound devices");
    EXPECT_EQ (findings.rfind ("No access to the sound devices\tadd yourself to the group 'audio'", 0), 0u) << findings;
}

TEST (ComputerVersions, NamesTheKernelDebianPipeWireAndWirePlumber)
{
    const auto versions = "\n" + platform::readVersions(); // each part at a line's start

    for (const auto* part : { "kernel: ", "Debian: 12", "PipeWire: 0.3", "WirePlumber: 0.4" })
        EXPECT_NE (versions.find (std::string ("\n") + part), std::string::npos) << part << " in\n"
                                                                                 << versions;
}
} // namespace
