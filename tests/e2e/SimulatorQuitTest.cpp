/*
 * Checks that a quit request ends a simulator in order: it answers, stops serving, exits with 0
 * and leaves the socket to a successor. Readiness is polled with the status command, whose result
 * is 0 when a simulator answers and 1 when none does.
 */
#include "support/EndToEndTest.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int livenessTimeoutMs = 15000;

/** pelvano-hw as its own process, ended by another program's request. */
class SimulatorProcess : public EndToEndTest
{
protected:
    PanelProcess& startSimulator()
    {
        auto& simulator = startProgram (PELVANO_HW_PATH, { "serve" });
        // EXPECT is used because ASSERT needs a function returning void, and this one returns the
        // process.
        EXPECT_TRUE (WindowProbe::waitFor ([this]
                                           { return runHw ({ "status" }) == 0; },
                                           livenessTimeoutMs))
            << "the simulator did not start";
        return simulator;
    }
};

TEST_F (SimulatorProcess, QuitAnswersThenEndsItCleanlyAndANewOneServesInItsPlace)
{
    auto& simulator = startSimulator();

    juce::String answer;
    EXPECT_EQ (runHw ({ "quit" }, &answer), 0);
    EXPECT_TRUE (answer.contains ("stops")) << answer;
    EXPECT_EQ (simulator.waitForExit (livenessTimeoutMs), std::optional<int> (0));
    EXPECT_EQ (runHw ({ "status" }), 1) << "nothing answers any more";

    startSimulator();
    EXPECT_EQ (runHw ({ "volume", "1", "-6" }), 0);
}

// "pelvano-hw quit; pelvano-hw serve": the new one must not start beside the old one, which would
// take its socket away as it ends.
TEST_F (SimulatorProcess, QuitReturnsOnlyOnceTheOldOneNoLongerAnswersSoANewOneStartedAtOnceStays)
{
    auto& old = startSimulator();

    EXPECT_EQ (runHw ({ "quit" }), 0);
    EXPECT_EQ (runHw ({ "status" }), 1) << "the old simulator still answers after quit returned";

    // Started without startSimulator(), so that nothing waits between the old one's quit and the
    // new one's start.
    startProgram (PELVANO_HW_PATH, { "serve" });
    EXPECT_EQ (old.waitForExit (livenessTimeoutMs), std::optional<int> (0));
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return runHw ({ "status" }) == 0; },
                                       livenessTimeoutMs))
        << "no simulator runs";
    // One good answer does not prove that the socket stays, so status is asked again half a second
    // later.
    pumpMessages (500);
    EXPECT_EQ (runHw ({ "status" }), 0) << "the new simulator lost its socket";
}
} // namespace
