#include "machines/linux/pipewire/KernelStreamRates.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::RateOffer;

// The layout of the kernel's USB-audio stream file (sound/usb/proc.c): a part per direction, an
// altsetting's fields indented under it.
constexpr auto listedRates = R"(Quor Sound Systems Pelvano at usb-0000:00:14.0-2, high speed : USB Audio

Playback:
  Status: Stop
  Interface 1
    Altset 1
    Format: S32_LE
    Channels: 8
    Endpoint: 0x01 (1 OUT) (ASYNC)
    Rates: 44100, 48000, 88200, 96000
    Data packet interval: 125 us
    Bits: 24
    Channel map: FL FR FC LFE RL RR SL SR

Capture:
  Status: Stop
  Interface 2
    Altset 1
    Format: S32_LE
    Channels: 2
    Rates: 44100, 48000, 88200, 96000, 176400, 192000
)";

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
    const auto offers = linuxaudio::playbackRatesOfStreamFile (listedRates);

    ASSERT_EQ (offers.size(), 1u);
    EXPECT_EQ (offers[0].rates, (std::vector<int> { 44100, 48000, 88200, 96000 }));
    EXPECT_FALSE (offers[0].accepts (192000));
}

TEST (AKernelStreamFile, GivesAContinuousRangeAsARange)
{
    const auto offers = linuxaudio::playbackRatesOfStreamFile (continuousRates);

    ASSERT_EQ (offers.size(), 1u);
    EXPECT_TRUE (offers[0].accepts (44100));
    EXPECT_FALSE (offers[0].accepts (96000));
}

TEST (AKernelStreamFile, WithoutAPlaybackPartOffersNothing)
{
    EXPECT_TRUE (linuxaudio::playbackRatesOfStreamFile ("Card : USB Audio\n\nCapture:\n    Rates: 48000\n").empty());
}
} // namespace
