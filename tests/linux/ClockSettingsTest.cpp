/*
 * Feeds key and value events to ClockSettings and checks both the rates it then holds and whether
 * each event is reported as a change.
 */
#include "machines/linux/pipewire/ClockSettings.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::ClockSettings;

TEST (ClockSettings, TellsWhichEventsChangeTheClock)
{
    ClockSettings clock;

    EXPECT_TRUE (clock.apply ("clock.force-rate", "96000"));
    // The same value again is no change.
    EXPECT_FALSE (clock.apply ("clock.force-rate", "96000"));
    EXPECT_FALSE (clock.apply ("clock.quantum", "1024"));
    EXPECT_EQ (clock.forcedRate(), 96000);

    // A null value means the key was removed, which leaves 0 for no forced rate.
    EXPECT_TRUE (clock.apply ("clock.force-rate", nullptr));
    EXPECT_EQ (clock.forcedRate(), 0);
}

TEST (ClockSettings, KeepsTheDesktopsOwnRateApartFromTheForcedOne)
{
    ClockSettings clock;

    EXPECT_TRUE (clock.apply ("clock.rate", "48000"));
    // Debian's own allowed list: it neither offers nor limits the rates the card is forced to.
    EXPECT_FALSE (clock.apply ("clock.allowed-rates", "[ 48000 ]"));
    EXPECT_TRUE (clock.apply ("clock.force-rate", "96000"));
    EXPECT_EQ (clock.defaultRate(), 48000);
    EXPECT_EQ (clock.forcedRate(), 96000);
}
} // namespace
