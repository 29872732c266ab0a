/*
 * Checks the rule that decides whether a change after an arrival counts as another program's
 * restore. All moments are offsets from one captured instant and are passed in, so no test has to
 * sleep. Observations go in first, in time order, and then the rule is asked about one moment.
 */
#include "device/ArrivalRestore.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using std::chrono::milliseconds;

/** What the machine told at moments after the arrival, and whether a change at a later moment
    counts as another program's restore. */
struct RestoreRuleCase
{
    const char* name;
    std::vector<std::pair<int, bool>> pendingAt; ///< ms after the arrival, restore pending
    int changeAtMs;
    bool countsAsRestore;
};

class ArrivalRestoreRule : public ::testing::TestWithParam<RestoreRuleCase>
{
};

TEST_P (ArrivalRestoreRule, TellsWhetherAChangeIsAnotherProgramsRestore)
{
    const auto arrival = ArrivalRestore::Clock::now();
    ArrivalRestore rule;
    rule.arrived (arrival);

    for (const auto& [atMs, pending] : GetParam().pendingAt)
        rule.observe ([pending = pending]
                      { return pending; },
                      arrival + milliseconds (atMs));

    EXPECT_EQ (rule.countsAsRestore (arrival + milliseconds (GetParam().changeAtMs)), GetParam().countsAsRestore);
}

// The cases put the end of the window between 1000 and 1600 ms, counted from the arrival or from
// when a pending node is seen to have come. With pending at 100 and no longer at 5000, a change at
// 6000 is 1000 ms later and counts, while one at 6600 is 1600 ms later and does not.
const RestoreRuleCase restoreRuleCases[] {
    { "SoonAfterTheArrival", {}, 1000, true },
    { "AfterTheWindowWithNothingToCome", { { 100, false }, { 1400, false } }, 1600, false },
    { "WhileTheSoundServerHasNotMadeTheNode", { { 100, true }, { 5000, true } }, 5000, true },
    { "SoonAfterTheNodeCameLate", { { 100, true }, { 5000, false } }, 6000, true },
    { "WellAfterTheNodeCameLate", { { 100, true }, { 5000, false } }, 6600, false },
    { "WhenTheNodeNeverComes", { { 100, true }, { 16000, true } }, 16000, false },
    { "ANodeGoneLongAfterTheArrivalIsNoArrival", { { 100, false }, { 20000, true }, { 21000, false } }, 21500, false },
};

TEST (ArrivalRestoreQuestions, AsksTheMachineNoMoreOnceTheSoundServerHadItsTime)
{
    const auto arrival = ArrivalRestore::Clock::now();
    ArrivalRestore rule;
    rule.arrived (arrival);
    bool asked = false;

    // The question is a callable so that the rule can leave it unasked; exactly at the limit it
    // already must.
    rule.observe ([&asked]
                  { return asked = true; },
                  arrival + longestWaitForTheSoundServer);

    EXPECT_FALSE (asked);
    EXPECT_FALSE (rule.countsAsRestore (arrival + longestWaitForTheSoundServer));
}

INSTANTIATE_TEST_SUITE_P (Moments, ArrivalRestoreRule, ::testing::ValuesIn (restoreRuleCases), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
