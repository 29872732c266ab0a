#include "ImageRescale.h"

#include <sched.h>
#include <thread>
#include <vector>

namespace
{
// Below this many pixels a rescale is quicker than starting a thread for part of it.
constexpr int pixelsWorthSplitting = 32 * 1024;
constexpr int mostBands = 4;

juce::AffineTransform scalingTo (const juce::Image& source, int width, int height)
{
    return juce::AffineTransform::scale ((float) width / (float) source.getWidth(), (float) height / (float) source.getHeight());
}

/** The picture drawn at the target's size, as far as these rows of it go. Every band takes the
    same transform, so each row comes out as a single drawing gives it. */
void drawRows (const juce::Image& source, juce::Image& target, juce::Rectangle<int> rows)
{
    target.clear (rows);
    juce::Graphics g (target);
    g.reduceClipRegion (rows);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, scalingTo (source, target.getWidth(), target.getHeight()));
}

void copyRows (const juce::Image& band, juce::Image& result, juce::Rectangle<int> rows)
{
    const juce::Image::BitmapData from (band, rows.getX(), rows.getY(), rows.getWidth(), rows.getHeight());
    juce::Image::BitmapData to (result, rows.getX(), rows.getY(), rows.getWidth(), rows.getHeight(), juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < rows.getHeight(); ++y)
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
} // namespace

/* JUCE images may not be drawn into from two threads, so every band but the first, which is drawn
   straight into the result, has an image of its own. It has the full size, since a band drawn with
   its rows shifted to the top of a smaller image comes out differently in the last bit of some
   pixels; left uncleared, the rows it never touches cost no memory. */
juce::Image rescaleInBands (const juce::Image& source, int width, int height, int bands)
{
    const auto rowsOf = [&] (int band)
    {
        const auto top = height * band / bands;
        return juce::Rectangle<int> (0, top, width, height * (band + 1) / bands - top);
    };

    juce::Image result (source.getFormat(), width, height, false);
    std::vector<juce::Image> bandImages;

    for (int b = 1; b < bands; ++b)
        bandImages.emplace_back (source.getFormat(), width, height, false);

    std::vector<std::thread> helpers;

    for (int b = 1; b < bands; ++b)
        helpers.emplace_back ([&, b]
                              { drawRows (source, bandImages[(size_t) b - 1], rowsOf (b)); });

    drawRows (source, result, rowsOf (0));

    for (auto& helper : helpers)
        helper.join();

    for (int b = 1; b < bands; ++b)
        copyRows (bandImages[(size_t) b - 1], result, rowsOf (b));

    return result;
}

juce::Image rescaleCleanly (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    if (source.getWidth() == width && source.getHeight() == height)
        return source;

    return rescaleInBands (source, width, height, countBands (width, height));
}

juce::Image rescaleArea (const juce::Image& source, int width, int height, juce::Rectangle<int> area)
{
    if (! source.isValid() || width <= 0 || height <= 0 || area.isEmpty())
        return {};

    juce::Image part (source.getFormat(), area.getWidth(), area.getHeight(), true);
    juce::Graphics g (part);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, scalingTo (source, width, height).translated ((float) -area.getX(), (float) -area.getY()));
    return part;
}
