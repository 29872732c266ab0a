#include "app/SingleInstanceChannel.h"
#include "support/MessageLoop.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
constexpr int livenessTimeoutMs = 20000;

/** Joins the starts once all are done. A start that never returns cannot be joined, nor left
    running while the test's objects go: the deadline ends the whole run at once, where ctest
    would wait minutes for its own timeout. */
void joinWithinTheDeadline (std::vector<std::thread>& threads, const std::function<bool()>& allDone)
{
    if (! pumpUntil (allDone, 2 * livenessTimeoutMs))
    {
        std::cerr << "a start is still waiting after " << 2 * livenessTimeoutMs << " ms: ending the run" << std::endl;
        std::abort();
    }

    for (auto& thread : threads)
        thread.join();
}

/** Starts of the panel as threads of one process: each has a channel of its own, and the claim
    is a lock of an open file, so they contend exactly as separate processes do. */
class InstanceClaim : public ::testing::Test
{
protected:
    void listenOn (SingleInstanceChannel& channel)
    {
        ASSERT_TRUE (channel.startListening ([this] (const juce::String& text)
                                             { received.add (text); }));
    }

    ScopedSettingsFolder folder;
    juce::StringArray received;
};

TEST_F (InstanceClaim, HoweverStartsInterleaveExactlyOneRunsAndEveryOtherHandsItsLineToIt)
{
    constexpr int starts = 8;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        received.clear();
        std::vector<std::unique_ptr<SingleInstanceChannel>> channels;
        std::vector<SingleInstanceChannel::Start> outcomes (starts);
        std::atomic<int> finished { 0 };
        std::vector<std::thread> threads;

        for (int i = 0; i < starts; ++i)
            channels.push_back (std::make_unique<SingleInstanceChannel>());

        for (int i = 0; i < starts; ++i)
        {
            threads.emplace_back ([&, i]
                                  {
                outcomes[(size_t) i] = channels[(size_t) i]->claimOrHandOver ("start " + juce::String (i));

                if (outcomes[(size_t) i] == SingleInstanceChannel::Start::claimed)
                    listenOn (*channels[(size_t) i]);

                ++finished; });
        }

        joinWithinTheDeadline (threads, [&]
                               { return finished == starts; });
        EXPECT_TRUE (pumpUntil ([&]
                                { return received.size() == starts - 1; },
                                livenessTimeoutMs));

        const auto claimed = std::count (outcomes.begin(), outcomes.end(), SingleInstanceChannel::Start::claimed);
        ASSERT_EQ (claimed, 1);

        for (int i = 0; i < starts; ++i)
        {
            const auto handedOver = outcomes[(size_t) i] == SingleInstanceChannel::Start::handedOver;
            EXPECT_EQ (received.contains ("start " + juce::String (i)), handedOver) << "start " << i;
        }
    }
}

/** What the holder of the claim does while another start waits for it. */
struct HolderMove
{
    const char* name;
    bool listens; // else it ends
    SingleInstanceChannel::Start expected;
};

void PrintTo (const HolderMove& move, std::ostream* os)
{
    *os << move.name;
}

class AStartThatFindsTheClaimTaken : public InstanceClaim, public ::testing::WithParamInterface<HolderMove>
{
};

TEST_P (AStartThatFindsTheClaimTaken, WaitsForTheHolderToListenOrToEnd)
{
    auto holder = std::make_unique<SingleInstanceChannel>();
    ASSERT_EQ (holder->claimOrHandOver ("first"), SingleInstanceChannel::Start::claimed);

    // Held, and nobody listens: the start gives up when its time is out.
    SingleInstanceChannel second;
    EXPECT_EQ (second.claimOrHandOver ("second", 200), SingleInstanceChannel::Start::noAnswer);

    std::atomic<bool> done { false };
    auto outcome = SingleInstanceChannel::Start::noAnswer;
    std::vector<std::thread> waiting;
    waiting.emplace_back ([&]
                          {
        outcome = second.claimOrHandOver ("second", livenessTimeoutMs);
        done = true; });

    if (GetParam().listens)
        listenOn (*holder);
    else
        holder = nullptr;

    joinWithinTheDeadline (waiting, [&]
                           { return done.load(); });
    EXPECT_EQ (outcome, GetParam().expected);
    EXPECT_TRUE (pumpUntil ([&]
                            { return received.contains ("second") == GetParam().listens; },
                            livenessTimeoutMs));
}

INSTANTIATE_TEST_SUITE_P (Holders, AStartThatFindsTheClaimTaken,
                          ::testing::Values (HolderMove { "listens", true, SingleInstanceChannel::Start::handedOver },
                                             HolderMove { "ends", false, SingleInstanceChannel::Start::claimed }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
