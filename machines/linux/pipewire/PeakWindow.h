#pragma once

#include <chrono>
#include <deque>
#include <vector>

namespace linuxaudio
{
/** The peak of each channel over the last 60 ms of a stream that arrives in blocks. A block
    counts for its own length after it arrived on top of the window, since it holds what was
    played during that length before: with blocks longer than the window the peak would
    otherwise drop to nothing between two of them. */
class PeakWindow final
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds window { 60 };

    /** A block of interleaved samples of this many channels, arrived at this time. */
    void add (Clock::time_point arrival, Clock::duration length, const float* samples, std::size_t frames, std::size_t channels);

    /** Each channel's peak (absolute, linear) at this time; as many entries as the last block's
        channels, all zero once every block has aged out. */
    std::vector<float> peaksAt (Clock::time_point now) const;

    void clear() { blocks.clear(); }

private:
    struct Block
    {
        Clock::time_point arrival;
        Clock::duration length;
        std::vector<float> peaks;
    };

    static bool counts (const Block& block, Clock::time_point now);

    std::deque<Block> blocks;
};
} // namespace linuxaudio
