/*
 * Pins down how a volume object merges its own writes with the reports of the sound server. A
 * write shows at once and waits until a report carries it; until then a differing report does not
 * undo it, while the other channels follow the report. A write that stays unconfirmed expires
 * after a fixed patience and the last reported value takes over. The tests pass the times in, so
 * nothing has to sleep.
 */
#include "machines/linux/pipewire/SoftwareVolume.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::SoftwareVolume;
using linuxaudio::VolumeProps;
using namespace std::chrono_literals;

VolumeProps eightChannels (float value = 1.0f, bool muted = false)
{
    // The round brackets matter: braces would make a vector of two elements, 8 and the value.
    return { std::vector<float> (8, value), muted };
}

class ASoftwareVolume : public ::testing::Test
{
protected:
    ASoftwareVolume()
    {
        // Writes are refused until a first report has arrived, so the fixture delivers one.
        volume.received (eightChannels());
    }

    std::optional<std::vector<float>> write (std::size_t channel, float amplitude)
    {
        return volume.writeChannel (channel, amplitude, start);
    }

    SoftwareVolume volume;
    const SoftwareVolume::Clock::time_point start = SoftwareVolume::Clock::now();
};

TEST (SoftwareVolumeBeforeAnyReport, RefusesWrites)
{
    SoftwareVolume volume;

    EXPECT_FALSE (volume.writeChannel (0, 0.5f, SoftwareVolume::Clock::now()).has_value());
    EXPECT_FALSE (volume.writeMute (true, SoftwareVolume::Clock::now()));
}

TEST_F (ASoftwareVolume, WritesEachArrayFromTheValuesItShows)
{
    ASSERT_TRUE (write (0, 0.5f).has_value());
    const auto second = write (1, 0.25f);

    ASSERT_TRUE (second.has_value());
    EXPECT_EQ ((*second)[0], 0.5f);
    EXPECT_EQ ((*second)[1], 0.25f);
}

TEST_F (ASoftwareVolume, KeepsAWrittenValueAgainstAReportFromBeforeIt)
{
    write (0, 0.5f);
    write (1, 0.25f);

    // PipeWire's report of the first write, made before the second arrived.
    auto firstReport = eightChannels();
    firstReport.channelVolumes[0] = 0.5f;
    // Channel 1 is still 1.0 in this report while 0.25 waits, so nothing visible changes. Taking
    // the report whole would put 1.0 into the next array written and undo the second write.
    EXPECT_TRUE (volume.received (firstReport).isEmpty());

    const auto third = write (2, 0.125f);
    ASSERT_TRUE (third.has_value());
    EXPECT_EQ ((*third)[1], 0.25f);
    EXPECT_EQ (volume.current().channelVolumes[1], 0.25f);
}

TEST_F (ASoftwareVolume, TakesAnotherProgramsChannelsWhileItsOwnWait)
{
    write (0, 0.5f);

    auto reported = eightChannels();
    reported.channelVolumes[7] = 0.75f;

    // Channel 0 is still 1.0 in the report, but its written 0.5 is waiting, so only channel 7
    // counts as changed.
    const auto change = volume.received (reported);
    EXPECT_EQ (change.channels, std::vector<std::uint32_t> { 7 });
    EXPECT_EQ (volume.current().channelVolumes[0], 0.5f);
}

TEST_F (ASoftwareVolume, GivesAWrittenValueUpForTheLastReportOnceItWaitedTooLong)
{
    write (0, 0.5f);

    // Another program wrote channel 0 just after: no report carries 0.5.
    auto reported = eightChannels();
    reported.channelVolumes[0] = 0.75f;
    volume.received (reported);

    EXPECT_TRUE (volume.expire (start + 1s).isEmpty());
    EXPECT_EQ (volume.nextExpiry(), start + SoftwareVolume::patience);

    // The limit itself already counts as expired, and the 0.75 that was held back earlier now
    // shows.
    const auto change = volume.expire (start + SoftwareVolume::patience);
    EXPECT_EQ (change.channels, std::vector<std::uint32_t> { 0 });
    EXPECT_EQ (volume.current().channelVolumes[0], 0.75f);
    EXPECT_FALSE (volume.nextExpiry().has_value());
}

TEST_F (ASoftwareVolume, StopsWaitingOnceAReportCarriesTheWrite)
{
    write (0, 0.5f);
    volume.writeMute (true, start);

    auto reported = eightChannels (1.0f, true);
    reported.channelVolumes[0] = 0.5f;

    EXPECT_TRUE (volume.received (reported).isEmpty());
    EXPECT_FALSE (volume.nextExpiry().has_value());
}

TEST_F (ASoftwareVolume, ReportsTheChannelsAndTheMuteAnotherProgramChanged)
{
    auto reported = eightChannels (1.0f, true);
    reported.channelVolumes[3] = 0.5f;
    reported.channelVolumes[4] = 0.5f;

    const auto change = volume.received (reported);
    EXPECT_EQ (change.channels, (std::vector<std::uint32_t> { 3, 4 }));
    EXPECT_TRUE (change.mute);
    EXPECT_TRUE (volume.received (reported).isEmpty());
}

TEST_F (ASoftwareVolume, KeepsWhatAReportLeavesOut)
{
    // An empty volume list means that the report says nothing about volumes, not that the channels
    // are gone.
    volume.received ({ {}, true });

    EXPECT_EQ (volume.current().channelVolumes, eightChannels().channelVolumes);
    EXPECT_EQ (volume.current().mute, true);
}

TEST_F (ASoftwareVolume, RefusesAChannelTheNodeLacks)
{
    // Channels count from 0, so 8 is the first one past the eight reported.
    EXPECT_FALSE (write (8, 0.5f).has_value());
}
} // namespace
