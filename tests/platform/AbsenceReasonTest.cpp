/*
 * Checks the sentence that tells why no interface can be found. One test installs each machine of
 * a table in turn and reads the reason through readAbsenceReason(); the other reports to
 * MissingPieces by hand and watches which report becomes the reason. In both, an empty string
 * means that nothing is in the way.
 */
#include "device/AudioBinding.h"
#include "machines/linux/MissingPieces.h"
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulated/SimulatedMachine.h"
#include "platform/AbsentMachine.h"
#include "platform/MachineSelection.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct MachineCase
{
    const char* name;
    std::function<std::shared_ptr<platform::Machine>()> make;
    const char* reason;
};

// The audio device is added in either case and only the USB side differs, so the reason for an
// empty bus cannot come from a lack of audio devices.
std::shared_ptr<platform::Machine> simulatedWithPelvano (bool plugged)
{
    auto machine = std::make_shared<platform::SimulatedMachine>();
    machine->addAudioDevice (platform::pelvanoAudioDevice());

    if (plugged)
        machine->attachUsbDevice (platform::pelvanoUsbDevice());

    return machine;
}

const MachineCase machineCases[] {
    { "NoMachineChosen", []
      { return std::make_shared<platform::AbsentMachine>(); },
      "No audio system is running" },
    { "SimulatedWithNothingPluggedIn", []
      { return simulatedWithPelvano (false); },
      "The simulated USB bus is empty" },
    { "SimulatedWithThePelvanoPluggedIn", []
      { return simulatedWithPelvano (true); },
      "" },
};

class EachMachine : public ::testing::TestWithParam<MachineCase>
{
protected:
    // The chosen machine outlives a test, so it is taken out here, which also happens after a
    // failed check.
    void TearDown() override { platform::setMachine (nullptr); }
};

TEST_P (EachMachine, SaysThroughTheAudioCallsWhatKeepsAnInterfaceAway)
{
    platform::setMachine (GetParam().make());
    EXPECT_EQ (readAbsenceReason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P (AbsenceReason, EachMachine, ::testing::ValuesIn (machineCases), [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (AbsenceReason, TheLinuxMachineTellsTheFirstPieceInTheWayWithoutItsDetailsAndNoOtherPiece)
{
    platform::MissingPieces missing;
    EXPECT_EQ (missing.getWhatIsInTheWay(), "");

    missing.report ("no PipeWire session (no socket)", "no meters");
    EXPECT_EQ (missing.getWhatIsInTheWay(), "") << "a piece that leaves the interface findable is no reason";

    missing.reportInTheWay ("no access to the sound devices (/dev/snd/controlC1: Permission denied)", "their cards are not listed");
    missing.reportInTheWay ("no device manager (udev)", "the interface's arrival and removal are not seen");
    // The first report in the way wins, without its bracketed detail and with a capital letter;
    // the later one neither replaces nor extends it.
    EXPECT_EQ (missing.getWhatIsInTheWay(), "No access to the sound devices");
}
} // namespace
