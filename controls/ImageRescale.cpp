#include "controls/ImageRescale.h"

#include <sched.h>
#include <thread>
#include <vector>

namespace
{
// Below this many pixels a rescale is quicker than starting a thread for part of it.
constexpr int pixelsWorthSplitting = 32 * 1024;
constexpr int mostBands = 4;

void drawScaled (const juce::Image& source, juce::Image& target, int width, int height, int top)
{
    juce::Graphics g (target);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                  (float) height / (float) source.getHeight())
                                        .translated (0.0f, (float) -top));
}

void copyRows (const juce::Image& band, juce::Image& result, int top)
{
    const juce::Image::BitmapData from (band, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (result, 0, top, result.getWidth(), band.getHeight(), juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < band.getHeight(); ++y)
        memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (from.width * from.pixelStride));
}

/** The processors this process may run on, which can be fewer than the machine has: one band more
    than there are processors makes the last band wait for a free one and doubles the time. */
int countUsableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        return CPU_COUNT (&allowed);

    return juce::SystemStats::getNumCpus();
}

int countBands (int width, int height)
{
    if (width * height < pixelsWorthSplitting)
        return 1;

    return juce::jlimit (1, juce::jmin (mostBands, height), countUsableProcessors());
}

/** A large picture is drawn in horizontal bands side by side. Each band has an image of its own,
    since JUCE images may not be drawn into from two threads, and the same transform shifted by whole
    rows, so that every row comes out as a single drawing would give it.
*/
juce::Image rescaleInBands (const juce::Image& source, int width, int height, int bands)
{
    std::vector<juce::Image> bandImages;
    std::vector<int> tops;

    for (int b = 0; b < bands; ++b)
    {
        tops.push_back (height * b / bands);
        bandImages.emplace_back (source.getFormat(), width, height * (b + 1) / bands - tops.back(), true);
    }

    std::vector<std::thread> helpers;

    for (int b = 1; b < bands; ++b)
        helpers.emplace_back ([&, b]
                              { drawScaled (source, bandImages[(size_t) b], width, height, tops[(size_t) b]); });

    drawScaled (source, bandImages[0], width, height, 0);

    for (auto& helper : helpers)
        helper.join();

    juce::Image result (source.getFormat(), width, height, false);

    for (int b = 0; b < bands; ++b)
        copyRows (bandImages[(size_t) b], result, tops[(size_t) b]);

    return result;
}
} // namespace

juce::Image rescaleCleanly (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    if (source.getWidth() == width && source.getHeight() == height)
        return source;

    const auto bands = countBands (width, height);

    if (bands > 1)
        return rescaleInBands (source, width, height, bands);

    juce::Image result (source.getFormat(), width, height, true);
    drawScaled (source, result, width, height, 0);
    return result;
}
