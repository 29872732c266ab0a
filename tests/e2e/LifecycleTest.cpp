#include "support/EndToEndTest.h"

#include <csignal>

namespace
{
constexpr int livenessTimeoutMs = 30000;

class Lifecycle : public EndToEndTest
{
};

TEST_F (Lifecycle, OfTwoPanelsStartedAtTheSameMomentOneRunsAndTheOtherHandsOverAndEnds)
{
    // The two starts race differently each time; the one that runs is killed before the next pair.
    for (int pair = 0; pair < 10; ++pair)
    {
        SCOPED_TRACE ("pair " + std::to_string (pair));
        PanelProcess* const starts[] = { &startPanel(), &startPanel() };

        ASSERT_TRUE (WindowProbe::waitFor ([&]
                                           { return ! starts[0]->isRunning() || ! starts[1]->isRunning(); },
                                           livenessTimeoutMs))
            << "both panels stayed open";

        auto* const ended = starts[0]->isRunning() ? starts[1] : starts[0];
        auto* const running = ended == starts[0] ? starts[1] : starts[0];
        EXPECT_EQ (ended->waitForExit (0), std::optional<int> (0));
        EXPECT_NE (windows.waitForWindow (windowTitle, livenessTimeoutMs), 0u);
        EXPECT_TRUE (running->isRunning());
        EXPECT_EQ (windows.findWindows (windowTitle).size(), 1);

        running->sendSignal (SIGKILL);
        ASSERT_TRUE (running->waitForExit (10000).has_value());
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return windows.findWindows (windowTitle).isEmpty(); },
                                           livenessTimeoutMs));
    }
}

} // namespace
