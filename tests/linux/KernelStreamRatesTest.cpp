/*
 * Feeds the text of a kernel USB audio stream file to the parser and checks which sample rates it
 * offers for playback: a list of single rates, a continuous range, and nothing when there is no
 * playback section.
 */
#include "machines/linux/pipewire/KernelStreamRates.h"
#include "support/PelvanoStreamFile.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::RateOffer;

constexpr auto continuousRates = R"(Some Card at usb-0000:00:14.0-3, full speed : USB Audio

Playback:
  Status: Stop
  Interface 1
    Altset 1
    Format: S16_LE
    Channels: 2
    Rates: 8000 - 48000 (continuous)
)";

TEST (AKernelStreamFile, ListsThePlaybackRatesAloneNotTheCaptureOnes)
{
    const auto offers = linuxaudio::playbackRatesOfStreamFile (linuxtest::pelvanoStreamFile);

    ASSERT_EQ (offers.size(), 1u);
    EXPECT_EQ (offers[0].rates, (std::vector<int> { 44100, 48000, 88200, 96000 }));
    EXPECT_FALSE (offers[0].accepts (192000));
}

TEST (AKernelStreamFile, GivesAContinuousRangeAsARange)
{
    const auto offers = linuxaudio::playbackRatesOfStreamFile (continuousRates);

    ASSERT_EQ (offers.size(), 1u);
    EXPECT_TRUE (offers[0].accepts (44100));
    // 96000 lies above the range's upper end of 48000; 44100 passes although the text never spells
    // it out.
    EXPECT_FALSE (offers[0].accepts (96000));
}

TEST (AKernelStreamFile, WithoutAPlaybackPartOffersNothing)
{
    EXPECT_TRUE (linuxaudio::playbackRatesOfStreamFile ("Card : USB Audio\n\nCapture:\n    Rates: 48000\n").empty());
}
} // namespace
