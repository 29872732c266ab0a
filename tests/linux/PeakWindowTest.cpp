/*
 * Checks how a window of recent audio blocks becomes one peak per channel. Blocks are added and
 * peaks are asked for at offsets from one start time, so the tests choose the time themselves and
 * never sleep.
 */
#include "machines/linux/pipewire/PeakWindow.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::PeakWindow;
using namespace std::chrono_literals;

/** Interleaved frames of two channels, the first at this value, the second at half of it. */
std::vector<float> twoChannels (float value, std::size_t frames)
{
    std::vector<float> samples;

    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto sign = i % 2 == 0 ? 1.0f : -1.0f;
        samples.push_back (sign * value);
        samples.push_back (sign * value / 2);
    }

    return samples;
}

class APeakWindow : public ::testing::Test
{
protected:
    void add (PeakWindow::Clock::duration at, float value, PeakWindow::Clock::duration length = 10ms)
    {
        const auto samples = twoChannels (value, 16);
        window.add (start + at, length, samples.data(), 16, 2);
    }

    std::vector<float> peaksAt (PeakWindow::Clock::duration at) const { return window.peaksAt (start + at); }

    PeakWindow window;
    const PeakWindow::Clock::time_point start = PeakWindow::Clock::now();
};

TEST_F (APeakWindow, IsEmptyBeforeAnyBlock)
{
    EXPECT_TRUE (peaksAt (0ms).empty());
}

TEST_F (APeakWindow, GivesEachChannelsAbsolutePeak)
{
    add (0ms, -0.8f);

    EXPECT_EQ (peaksAt (1ms), (std::vector<float> { 0.8f, 0.4f }));
}

TEST_F (APeakWindow, KeepsTheLoudestBlockOfTheLastSixtyMilliseconds)
{
    // At 60 ms the first block still counts and 0.9 wins over 0.2; at 75 ms the block from 30 ms
    // is what remains. At 200 ms both have run out, yet the two channels stay as zeros, unlike the
    // empty list before any block.
    add (0ms, 0.9f);
    add (30ms, 0.2f);

    EXPECT_FLOAT_EQ (peaksAt (60ms)[0], 0.9f);
    EXPECT_FLOAT_EQ (peaksAt (75ms)[0], 0.2f);
    EXPECT_EQ (peaksAt (200ms), (std::vector<float> { 0.0f, 0.0f }));
}

TEST_F (APeakWindow, KeepsABlockLongerThanTheWindowUntilTheNextIsDue)
{
    add (0ms, 0.5f, 170ms);

    EXPECT_FLOAT_EQ (peaksAt (150ms)[0], 0.5f);
    EXPECT_FLOAT_EQ (peaksAt (250ms)[0], 0.0f);
}
} // namespace
