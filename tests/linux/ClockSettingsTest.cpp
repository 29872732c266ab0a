#include "machines/linux/pipewire/ClockSettings.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::ClockSettings;

TEST (ClockSettings, ReadsTheRateListAsPipeWireWritesIt)
{
    EXPECT_EQ (linuxaudio::parseRateList ("[ 44100, 48000, 96000 ]"), (std::vector<int> { 44100, 48000, 96000 }));
    EXPECT_EQ (linuxaudio::parseRateList ("[ 48000 ]"), std::vector<int> { 48000 });
    EXPECT_TRUE (linuxaudio::parseRateList ("[ ]").empty());
}

TEST (ClockSettings, TellsWhichEventsChangeTheClock)
{
    ClockSettings clock;

    EXPECT_TRUE (clock.apply ("clock.force-rate", "96000"));
    EXPECT_FALSE (clock.apply ("clock.force-rate", "96000"));
    EXPECT_FALSE (clock.apply ("clock.quantum", "1024"));
    EXPECT_EQ (clock.forcedRate(), 96000);

    EXPECT_TRUE (clock.apply ("clock.force-rate", nullptr));
    EXPECT_EQ (clock.forcedRate(), 0);
}

TEST (ClockSettings, AllowsTheDefaultRateAloneWhileNoListIsGiven)
{
    ClockSettings clock;
    clock.apply ("clock.rate", "48000");

    EXPECT_EQ (clock.allowedRates(), std::vector<int> { 48000 });

    clock.apply ("clock.allowed-rates", "[ 44100, 48000 ]");
    EXPECT_EQ (clock.allowedRates(), (std::vector<int> { 44100, 48000 }));
}
} // namespace
