/*
 * Times a panel being resized through every width from half to full size, one pixel at a time.
 * Each step sets the size and paints the whole panel into a software image, without a window. The
 * step times are then reduced to a median, a 90th percentile and the time at full size.
 */
#include "Statistics.h"
#include "inprocess/BenchPanel.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int smallestWidth = 374, fullWidth = 748, artworkHeight = 584;

/** One size change as the window makes it: rescale, layout, and a repaint of everything. */
double timeStep (MainComponent& panel, int width)
{
    // Width 374 gives 292 pixels of artwork, with the strip's fixed height added unscaled.
    const auto height = juce::roundToInt (width * (double) artworkHeight / fullWidth) + MainComponent::stripHeight;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    panel.setSize (width, height);
    juce::Image frame (juce::Image::ARGB, width, height, true);
    juce::Graphics g (frame);
    panel.paintEntireComponent (g, true);

    return juce::Time::getMillisecondCounterHiRes() - startMs;
}

void resizeSweep (benchmark::State& state)
{
    BenchPanel bench;
    std::vector<double> stepsMs;
    double fullSizeStepMs = 0.0;

    for (auto _ : state)
    {
        for (int width = smallestWidth; width <= fullWidth; ++width)
            stepsMs.push_back (timeStep (*bench.panel, width));

        // The sweep ends at the full width, so the last step is the full-size one.
        fullSizeStepMs = stepsMs.back();
    }

    state.counters["median_ms"] = median (stepsMs);
    state.counters["p90_ms"] = percentile (stepsMs, 0.9);
    state.counters["full_size_ms"] = fullSizeStepMs;
}
} // namespace

BENCHMARK (resizeSweep)->Name ("ResizeStep/Sweep374To748")->Iterations (1)->Unit (benchmark::kMillisecond);
