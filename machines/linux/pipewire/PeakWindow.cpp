/*
 * Reduces each arriving block to one peak per channel and answers with the highest peaks among the
 * blocks that still count. Old blocks are removed only when a new one is added; reading just skips
 * them.
 */
#include "machines/linux/pipewire/PeakWindow.h"

#include <algorithm>
#include <cmath>

namespace linuxaudio
{
bool PeakWindow::counts (const Block& block, Clock::time_point now)
{
    // A block of 100 ms thus counts until 160 ms after its arrival.
    return now - block.arrival < window + block.length;
}

void PeakWindow::add (Clock::time_point arrival, Clock::duration length, const float* samples, std::size_t frames, std::size_t channels)
{
    Block block { arrival, length, std::vector<float> (channels, 0.0f) };

    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t channel = 0; channel < channels; ++channel)
            block.peaks[channel] = std::max (block.peaks[channel], std::abs (samples[frame * channels + channel]));

    // Blocks are expected in order of arrival, so the oldest are in front.
    while (! blocks.empty() && ! counts (blocks.front(), arrival))
        blocks.pop_front();

    blocks.push_back (std::move (block));
}

std::vector<float> PeakWindow::peaksAt (Clock::time_point now) const
{
    if (blocks.empty())
        return {};

    std::vector<float> peaks (blocks.back().peaks.size(), 0.0f);

    // The channel count may differ between blocks, so only the channels both have are compared.
    for (const auto& block : blocks)
        if (counts (block, now))
            for (std::size_t channel = 0; channel < std::min (peaks.size(), block.peaks.size()); ++channel)
                peaks[channel] = std::max (peaks[channel], block.peaks[channel]);

    return peaks;
}
} // namespace linuxaudio
