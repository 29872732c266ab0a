/*
 * Checks how volume, mute and link changes act on a ControlState, how target names are parsed and
 * how levels snap to the grid. The state tests apply free functions to a target made from text,
 * then read the state's arrays back. Channels count from 1 in that text but from 0 in the arrays
 * and in outputDecibels. Links decide how far a change spreads: a linked channel takes its partner
 * along, an unlinked one moves alone.
 */
#include "state/ControlState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Faders = std::array<double, 8>;

ControlTarget target (const char* text)
{
    const auto parsed = ControlTarget::parse (text);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
    // failure the default target lets the test run on.
    EXPECT_TRUE (parsed.has_value()) << text;
    return parsed.value_or (ControlTarget {});
}

struct VolumeMove
{
    const char* name;
    Faders before;
    // The pairs come first and the master last: 7/8 is entry 3, the master entry 4.
    std::array<bool, 5> links;
    std::function<bool (ControlState&)> move; ///< true when the move says it stopped at an end
    Faders after;
    bool stopped;
};

// gtest finds this through the type's namespace and prints the name instead of the object's raw
// bytes.
void PrintTo (const VolumeMove& move, std::ostream* os)
{
    *os << move.name;
}

constexpr std::array<bool, 5> allLinked { true, true, true, true, true };
constexpr std::array<bool, 5> noneLinked { false, false, false, false, false };

// Linked faders move by one shared step, then each is held to the range by itself: channel 1 from
// -3 to -10 is a step of -7, which would take its partner from -60 to -67, so that stops at -63.5.
// For the master each side has its own step: the odd channels' loudest goes from -2 to -6, a step
// of -4, the even ones' from -8 to -6, a step of +2. The setVolume rows return a fixed false, so
// stopped tells something only for nudges.
const VolumeMove volumeMoves[] = {
    { "LinkedChannelKeepsItsPartnersOffset", { -3, -6, 0, 0, 0, 0, 0, 0 }, allLinked, [] (ControlState& s)
      { setVolume (s, target ("1"), -10); return false; },
      { -10, -13, 0, 0, 0, 0, 0, 0 },
      false },
    { "LinkedPartnerStopsAtTheBottom", { -3, -60, 0, 0, 0, 0, 0, 0 }, allLinked, [] (ControlState& s)
      { setVolume (s, target ("1"), -10); return false; },
      { -10, -63.5, 0, 0, 0, 0, 0, 0 },
      false },
    { "UnlinkedChannelMovesAlone", { -3, -6, 0, 0, 0, 0, 0, 0 }, noneLinked, [] (ControlState& s)
      { setVolume (s, target ("2"), -20); return false; },
      { -3, -20, 0, 0, 0, 0, 0, 0 },
      false },
    { "LinkedPairPutsItsLouderChannelThere", { 0, 0, -4, -10, 0, 0, 0, 0 }, allLinked, [] (ControlState& s)
      { setVolume (s, target ("3/4"), -6); return false; },
      { 0, 0, -6, -12, 0, 0, 0, 0 },
      false },
    { "UnlinkedPairTakesTheValueOnBothChannels", { 0, 0, -4, -10, 0, 0, 0, 0 }, noneLinked, [] (ControlState& s)
      { setVolume (s, target ("3/4"), -6); return false; },
      { 0, 0, -6, -6, 0, 0, 0, 0 },
      false },
    { "MasterPutsEachSidesLoudestThere", { -2, -8, -4, -10, -12, -20, -63.5, -9 }, allLinked, [] (ControlState& s)
      { setVolume (s, target ("master"), -6); return false; },
      { -6, -6, -8, -8, -16, -18, -63.5, -7 },
      false },
    { "NudgeMovesALinkedPair", { -3, -6, 0, 0, 0, 0, 0, 0 }, allLinked, [] (ControlState& s)
      { return nudgeVolume (s, target ("2"), -1.5); },
      { -4.5, -7.5, 0, 0, 0, 0, 0, 0 },
      false },
    { "NudgeStopsAtTheTopAndSaysSo", { -1, -6, 0, 0, 0, 0, 0, 0 }, allLinked, [] (ControlState& s)
      { return nudgeVolume (s, target ("1/2"), 3); },
      { 0, -3, 0, 0, 0, 0, 0, 0 },
      true },
    { "NudgeStopsAtTheBottomAndSaysSo", { -62, 0, 0, 0, 0, 0, 0, 0 }, noneLinked, [] (ControlState& s)
      { return nudgeVolume (s, target ("1"), -3); },
      { -63.5, 0, 0, 0, 0, 0, 0, 0 },
      true },
    { "AChannelBelowTheRangeIsNeverRaisedToTheFloor", { -80, -30, 0, 0, 0, 0, 0, 0 }, noneLinked, [] (ControlState& s)
      { return nudgeVolume (s, target ("1/2"), -3); },
      { -80, -33, 0, 0, 0, 0, 0, 0 },
      true },
    { "NudgeOfTheMasterMovesEveryChannel", { 0, -6, -10, -20, -30, -40, -50, -60 }, allLinked, [] (ControlState& s)
      { return nudgeVolume (s, target ("master"), -5); },
      { -5, -11, -15, -25, -35, -45, -55, -63.5 },
      true },
};

class ControlStateVolume : public ::testing::TestWithParam<VolumeMove>
{
};

TEST_P (ControlStateVolume, MovesAsThePanelsFadersDo)
{
    const auto& move = GetParam();
    ControlState state;
    state.faders = move.before;
    state.links = move.links;

    // The call changes state, so it must run before the faders are compared. Doubles can be
    // compared exactly here because the expected values are multiples of one half.
    EXPECT_EQ (move.move (state), move.stopped);
    EXPECT_EQ (state.faders, move.after);
}

INSTANTIATE_TEST_SUITE_P (Moves, ControlStateVolume, ::testing::ValuesIn (volumeMoves), [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST (ControlStateMute, ALinkedChannelsMuteMutesItsPairAndAnUnlinkedOneOnlyItself)
{
    ControlState state;
    setMute (state, target ("3"), MuteChange::on);
    EXPECT_TRUE (state.mutes[2] && state.mutes[3]);
    // Index 3 is channel 4, which was muted only through its link with channel 3.
    EXPECT_EQ (state.outputDecibels (3), ControlState::bottomDecibels);

    setLink (state, target ("5/6"), false);
    setMute (state, target ("6"), MuteChange::on);
    EXPECT_TRUE (state.mutes[5]);
    EXPECT_FALSE (state.mutes[4]);

    setMute (state, target ("3"), MuteChange::toggle);
    EXPECT_FALSE (state.mutes[2] || state.mutes[3]);
}

TEST (ControlStateMute, TheMasterMutesEveryButtonAndAMasterMuteSilencesItsSide)
{
    ControlState state;
    state.faders.fill (-10);
    setMute (state, target ("master"), MuteChange::toggle);

    for (auto muted : state.mutes)
        EXPECT_TRUE (muted);

    state.faders[2] = -80;
    EXPECT_EQ (state.outputDecibels (2), -80) << "a mute never raises a channel to the floor";

    state.mutes.fill (false);
    // With this mute alone, index 1 drops to the bottom while index 0, on the other side, keeps
    // its -10.
    state.mutes[ControlState::masterRightMute] = true;
    EXPECT_EQ (state.outputDecibels (0), -10);
    EXPECT_EQ (state.outputDecibels (1), ControlState::bottomDecibels);
}

TEST (ControlStateLink, LinkingMovesNoFader)
{
    ControlState state;
    state.faders = { -1, -2, -3, -4, -5, -6, -7, -8 };
    const auto before = state.faders;
    setLink (state, target ("master"), false);
    setLink (state, target ("7/8"), false);

    EXPECT_FALSE (state.links[4]);
    EXPECT_FALSE (state.links[3]);
    EXPECT_EQ (state.faders, before);
}

TEST (ControlTarget, OnlyChannelsPairsAndTheMasterAreTargets)
{
    const std::pair<const char*, const char*> good[] { { "1", "channel 1" }, { "8", "channel 8" }, { "1/2", "pair 1/2" }, { "5/6", "pair 5/6" }, { "7/8", "pair 7/8" }, { "master", "master" } };

    for (const auto& [text, described] : good)
    {
        const auto target = ControlTarget::parse (text);
        ASSERT_TRUE (target.has_value()) << text;
        EXPECT_EQ (target->describe(), described);
    }

    // The whole text has to match: 2/3 crosses two pairs, and a leading zero or a stray space is
    // refused.
    for (const auto* bad : { "0", "9", "2/3", "1/3", "8/9", "12", "Master", "", "1/2/3", "-1", "01", " 1", "3/4 " })
        EXPECT_FALSE (ControlTarget::parse (bad).has_value()) << bad;
}

TEST (FaderGrid, ValuesSnapToHalfDecibelsAndOutsideTheRangeAreRefused)
{
    EXPECT_EQ (snapToFaderGrid (-3.2), -3.0);
    EXPECT_EQ (snapToFaderGrid (-3.3), -3.5);
    EXPECT_EQ (snapToFaderGrid (-63.5), -63.5);
    // Rounding -0.1 to the nearest half can give minus zero, so the sign is checked as well.
    EXPECT_FALSE (std::signbit (*snapToFaderGrid (-0.1)));
    // Snapping would bring -63.6 to -63.5 and 0.1 to 0, so the range applies to the value as
    // given, not to the rounded one.
    EXPECT_FALSE (snapToFaderGrid (-63.6).has_value());
    EXPECT_FALSE (snapToFaderGrid (0.1).has_value());
    EXPECT_FALSE (snapToFaderGrid (std::nan ("")).has_value());
}
} // namespace
