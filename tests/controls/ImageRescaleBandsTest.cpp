/*
 * Compares rescaleCleanly, pixel by pixel, with a single high-quality drawing of the same source.
 * The source is noise, so a seam or a shifted row shows up as a difference. Sizes and formats come
 * from the parameter table, which scales both up and down.
 */
#include "controls/ImageRescale.h"

#include <gtest/gtest.h>

namespace
{
/** Every pixel different from its neighbours, so that a row drawn from the wrong source rows shows. */
juce::Image pattern (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, false);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    juce::Random random (20261218);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

// Makes the reference: one transform over the whole image, for example a factor of 2 from 374 to
// 748 wide, in the source's own format.
juce::Image drawnInOnePass (const juce::Image& source, int width, int height)
{
    juce::Image result (source.getFormat(), width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                  (float) height / (float) source.getHeight()));
    return result;
}

struct LargeRescale
{
    juce::Image::PixelFormat format;
    int fromWidth, fromHeight, toWidth, toHeight;
};

class ImageRescaleBands : public ::testing::TestWithParam<LargeRescale>
{
};

TEST_P (ImageRescaleBands, GiveEveryPixelAsOneDrawingWould)
{
    const auto& c = GetParam();
    const auto source = pattern (c.format, c.fromWidth, c.fromHeight);
    const auto expected = drawnInOnePass (source, c.toWidth, c.toHeight);
    const auto result = rescaleCleanly (source, c.toWidth, c.toHeight);

    // Sizes must match before the loops, which read both images at the same coordinates.
    ASSERT_EQ (result.getBounds(), expected.getBounds());
    EXPECT_EQ (result.getFormat(), c.format);

    // ASSERT stops at the first differing pixel; at 748 by 584 there could otherwise be 436832
    // failures.
    for (int y = 0; y < c.toHeight; ++y)
        for (int x = 0; x < c.toWidth; ++x)
            ASSERT_EQ (result.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

// The panel's background from its smallest to its largest size, a height that does not split
// evenly, and a downscale.
INSTANTIATE_TEST_SUITE_P (Sizes, ImageRescaleBands,
                          ::testing::Values (LargeRescale { juce::Image::RGB, 374, 292, 748, 584 },
                                             LargeRescale { juce::Image::RGB, 748, 584, 601, 469 },
                                             LargeRescale { juce::Image::ARGB, 748, 584, 374, 401 }));
} // namespace
