#include "resources/ImageRescale.h"

#include <gtest/gtest.h>

namespace
{
/** Every pixel different from its neighbours, so that a row drawn from the wrong source rows shows. */
juce::Image pattern (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, false);
    juce::Random random (20261218);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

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

// The panel's background from its smallest to its largest size, a height that does not split
// evenly, and a downscale.
const LargeRescale largeRescales[] = { { juce::Image::RGB, 374, 292, 748, 584 },
                                       { juce::Image::RGB, 748, 584, 601, 469 },
                                       { juce::Image::ARGB, 748, 584, 374, 401 } };

void expectSamePixels (const juce::Image& result, const juce::Image& expected)
{
    ASSERT_EQ (result.getBounds(), expected.getBounds());
    EXPECT_EQ (result.getFormat(), expected.getFormat());

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ (result.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

class ImageRescaleBands : public ::testing::TestWithParam<std::tuple<LargeRescale, int>>
{
};

// The band count is given, so that bands are drawn and joined however many processors the test
// may run on.
TEST_P (ImageRescaleBands, GiveEveryPixelAsOneDrawingWould)
{
    const auto& [c, bands] = GetParam();
    const auto source = pattern (c.format, c.fromWidth, c.fromHeight);

    expectSamePixels (rescaleInBands (source, c.toWidth, c.toHeight, bands), drawnInOnePass (source, c.toWidth, c.toHeight));
}

INSTANTIATE_TEST_SUITE_P (Sizes, ImageRescaleBands,
                          ::testing::Combine (::testing::ValuesIn (largeRescales), ::testing::Values (2, 3, 4, 5, 7)));

TEST (ImageRescale, ALargeRescaleGivesEveryPixelAsOneDrawingWould)
{
    for (const auto& c : largeRescales)
    {
        SCOPED_TRACE (juce::String (c.toWidth) + " x " + juce::String (c.toHeight));
        const auto source = pattern (c.format, c.fromWidth, c.fromHeight);
        expectSamePixels (rescaleCleanly (source, c.toWidth, c.toHeight), drawnInOnePass (source, c.toWidth, c.toHeight));
    }
}
} // namespace
