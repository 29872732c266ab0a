/*
 * Drives hwcommand::run against a simulator served on a socket, then checks the exit code, the two
 * text streams and the simulated machine behind the socket. The HwCommand fixture starts a
 * simulator for each test and sends command lines through its run helper, so the effects of
 * several commands in one test add up. HwCommandQuit builds its own simulator instead, because it
 * needs a stop callback and a second thread. BadCommandLines reuses the fixture for a table of
 * refused command lines.
 */
#include "../platform/ServedSimulator.h"
#include "HwCommandLine.h"
#include "machines/simulator-link/RemoteMachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace
{
class HwCommand : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test talks to a simulator that
    // did not start.
    void SetUp() override { ASSERT_TRUE (simulator.start()); }

    int run (const std::vector<std::string>& arguments)
    {
        // Both streams are emptied first, so a check on out or err sees the latest command only,
        // not the text of an earlier one.
        out.str ({});
        err.str ({});
        return hwcommand::run (arguments, simulator.getSocketPath(), out, err);
    }

    // Returns a copy, so a value taken before a command can be compared with one taken after it.
    // The lookup is dereferenced unchecked: call this only while the interface is plugged in.
    platform::SimulatedAudioDevice pelvano() { return *simulator.getMachine().findAudioDevice (simulator.pelvanoObject()); }

    ServedSimulator simulator;
    std::ostringstream out, err;
};

TEST_F (HwCommand, VolumeRateAndMuteChangeTheInterface)
{
    EXPECT_EQ (run ({ "volume", "5", "-20" }), hwcommand::done);
    EXPECT_EQ (run ({ "rate", "96000" }), hwcommand::done);
    EXPECT_EQ (run ({ "mute", "on" }), hwcommand::done);

    // Channels count from 1 on the command line and from 0 in the vector, so channel 5 is index 4.
    EXPECT_EQ (pelvano().outputVolumesDb[4], -20.0f);
    EXPECT_EQ (pelvano().nominalRate, 96000.0);
    EXPECT_TRUE (pelvano().muted);
    EXPECT_TRUE (err.str().empty());
}

TEST_F (HwCommand, StatusPrintsTheInterfaceAsJson)
{
    run ({ "volume", "8", "-0.5" });
    ASSERT_EQ (run ({ "status" }), hwcommand::done);

    const auto status = juce::JSON::parse (out.str());
    EXPECT_TRUE ((bool) status["present"]);
    EXPECT_EQ ((double) status["volume_db"][7], -0.5);
}

TEST_F (HwCommand, UnplugSleepAndSignalReachTheMachine)
{
    EXPECT_EQ (run ({ "signal", "tone" }), hwcommand::done);
    EXPECT_EQ (simulator.getMachine().getOutputSignal(), platform::OutputSignal::tone);

    EXPECT_EQ (run ({ "unplug" }), hwcommand::done);
    EXPECT_TRUE (simulator.getMachine().getUsbDevices().empty());
    // The arguments themselves are valid, since parsing checks them against a fixed device
    // description. The refusal comes from the simulator, hence failed and not badArguments.
    EXPECT_EQ (run ({ "volume", "1", "-3" }), hwcommand::failed);
    EXPECT_NE (err.str().find ("unplugged"), std::string::npos);

    EXPECT_EQ (run ({ "plug" }), hwcommand::done);
    EXPECT_EQ (simulator.getMachine().getUsbDevices().size(), 1u);

    EXPECT_EQ (run ({ "sleep" }), hwcommand::done);
    // The sleep command is answered before the machine is necessarily asleep, so the state is
    // polled instead of read once.
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.getMachine().isAsleep(); }));
    EXPECT_EQ (run ({ "wake" }), hwcommand::done);
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return ! simulator.getMachine().isAsleep(); }));
}

TEST_F (HwCommand, AWakeDuringASleepThatAPanelHasNotAllowedYetIsAnsweredAtOnce)
{
    const auto panel = platform::RemoteMachine::connect (simulator.getSocketPath());
    ASSERT_NE (panel, nullptr);
    // From here on a sleep needs this client's consent. The test never gives it, which keeps the
    // sleep pending.
    panel->registerPowerClient();

    ASSERT_EQ (run ({ "sleep" }), hwcommand::done);
    // Without this wait the wake could arrive before the sleep has begun to wait, and the case
    // under test would not occur.
    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.getMachine().isWaitingForPowerChange(); }));

    // The sleep would wait the system's 30 s for the panel, far longer than the command waits.
    EXPECT_EQ (run ({ "wake" }), hwcommand::done) << err.str();
    // Lets the interrupted sleep settle before the final state is read.
    simulator.getMachine().waitForPowerChanges();
    EXPECT_FALSE (simulator.getMachine().isAsleep());
    // Zero shows that the wake ended the wait, not the expiry of the panel's time.
    EXPECT_EQ (simulator.getMachine().getTimedOutPowerChanges(), 0);
}

TEST_F (HwCommand, SaysSoWhenNoSimulatorAnswers)
{
    simulator.stop();

    EXPECT_EQ (run ({ "status" }), hwcommand::failed);
    EXPECT_NE (err.str().find ("no simulator"), std::string::npos);
    EXPECT_TRUE (out.str().empty());
}

TEST_F (HwCommand, QuitFailsAgainstASimulatorThatOnlyItsProgramMayEnd)
{
    // The fixture starts its simulator without a stop callback, which is the case where quit is
    // refused.
    EXPECT_EQ (run ({ "quit" }), hwcommand::failed);
    EXPECT_NE (err.str().find ("ends with it"), std::string::npos);
    EXPECT_EQ (run ({ "status" }), hwcommand::done);
}

TEST (HwCommandQuit, AsksTheSimulatorToStopAndReturnsOnlyOnceItNoLongerAnswers)
{
    ServedSimulator simulator;
    // These two flags are shared between the threads while both run. The plain result, out and err
    // belong to the quitting thread until join.
    std::atomic<bool> asked { false }, returned { false };
    // The callback only records the request and stops nothing, so the test decides when the
    // simulator goes away.
    ASSERT_TRUE (simulator.start ([&asked]
                                  { asked = true; }));
    std::ostringstream out, err;
    int result = -1;

    std::thread quitting ([&]
                          {
        result = hwcommand::run ({ "quit" }, simulator.getSocketPath(), out, err);
        returned = true; });

    ASSERT_TRUE (ServedSimulator::waitFor ([&asked]
                                           { return asked.load(); }));

    // Asked, but still serving: quit must not have returned.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_FALSE (returned.load()) << "quit returned while the simulator still answers";

    // Closing the server is what lets the waiting quit return. The join must come before result
    // and the streams are read.
    simulator.stop();
    quitting.join();
    EXPECT_EQ (result, hwcommand::done);
    EXPECT_NE (out.str().find ("stops"), std::string::npos);
    EXPECT_TRUE (err.str().empty());
}

//==============================================================================
struct BadArguments
{
    const char* what;
    std::vector<std::string> arguments;
};

class BadCommandLines : public HwCommand,
                        public ::testing::WithParamInterface<BadArguments>
{
};

TEST_P (BadCommandLines, ExplainOnStderrExitWithTwoAndChangeNothing)
{
    // Taken before the command, so the comparison does not depend on the simulator's starting
    // values.
    const auto before = pelvano();

    EXPECT_EQ (run (GetParam().arguments), hwcommand::badArguments);
    EXPECT_NE (err.str().find ("pelvano-hw: "), std::string::npos);
    EXPECT_TRUE (out.str().empty());

    const auto after = pelvano();
    EXPECT_EQ (after.outputVolumesDb, before.outputVolumesDb);
    EXPECT_EQ (after.nominalRate, before.nominalRate);
    EXPECT_EQ (after.muted, before.muted);
    // Music is the signal a fresh simulator plays, so here the starting value is spelled out.
    EXPECT_EQ (simulator.getMachine().getOutputSignal(), platform::OutputSignal::music);
}

// The label becomes part of the test name, where gtest does not accept spaces: "dB abc" turns into
// "dB_abc". Keep new labels unique and made of letters, digits and spaces. The last row differs
// from the others: parse accepts serve, and run refuses it.
INSTANTIATE_TEST_SUITE_P (
    HwCommand, BadCommandLines,
    ::testing::Values (
        BadArguments { "nothing", {} },
        BadArguments { "unknown command", { "explode" } },
        BadArguments { "channel 9", { "volume", "9", "-10" } },
        BadArguments { "channel 0", { "volume", "0", "-10" } },
        BadArguments { "channel in halves", { "volume", "1.5", "-10" } },
        BadArguments { "dB abc", { "volume", "1", "abc" } },
        BadArguments { "dB with trailing text", { "volume", "1", "-10dB" } },
        BadArguments { "dB above 0", { "volume", "1", "6" } },
        BadArguments { "dB below the floor", { "volume", "1", "-200" } },
        BadArguments { "dB not a number", { "volume", "1", "nan" } },
        BadArguments { "dB empty", { "volume", "1", "" } },
        BadArguments { "volume without dB", { "volume", "1" } },
        BadArguments { "rate the interface cannot run at", { "rate", "12345" } },
        BadArguments { "rate not a number", { "rate", "fast" } },
        BadArguments { "mute maybe", { "mute", "maybe" } },
        BadArguments { "signal noise", { "signal", "noise" } },
        BadArguments { "status with extras", { "status", "now" } },
        BadArguments { "quit with extras", { "quit", "now" } },
        BadArguments { "serve as a request", { "serve" } }),
    [] (const auto& info)
    { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });
} // namespace
