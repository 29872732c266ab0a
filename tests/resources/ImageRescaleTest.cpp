/*
 * Checks that rescaleCleanly gives the same fully written pixels each time, returns the source's
 * own pixels when the size is unchanged, and answers an empty size or source with an invalid
 * image.
 */
#include "resources/ImageRescale.h"

#include <gtest/gtest.h>

namespace
{
juce::Image solid (juce::Colour colour, int width, int height)
{
    // The memory starts uninitialised, so clear has to fill it before the image is used.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

TEST (ImageRescale, AnOpaqueImageRescalesToTheSameFullyDefinedPixelsEveryTime)
{
    const auto source = solid (juce::Colours::white, 48, 30);

    // Fill the heap with a pattern that a rescale into uninitialised memory would pick up.
    for (int i = 0; i < 8; ++i)
        solid (juce::Colour (0xff102030u * (juce::uint32) i), 31, 19);

    const auto first = rescaleCleanly (source, 31, 19);
    const auto second = rescaleCleanly (source, 31, 19);

    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 31, 19));
    EXPECT_EQ (first.getFormat(), juce::Image::RGB);

    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y)) << x << ", " << y;

    // Two equal results could both be wrong, so an interior pixel is also checked against the
    // known colour.
    EXPECT_EQ (first.getPixelAt (15, 9), juce::Colours::white);
}

TEST (ImageRescale, TheSameSizeHandsBackTheImageAndNothingValidComesFromNothing)
{
    const auto source = solid (juce::Colours::red, 8, 8);

    // Comparing the pixel data pointers shows that no copy was made; equal colours would not.
    EXPECT_EQ (rescaleCleanly (source, 8, 8).getPixelData(), source.getPixelData());
    EXPECT_FALSE (rescaleCleanly (source, 0, 8).isValid());
    EXPECT_FALSE (rescaleCleanly (source, 8, -1).isValid());
    EXPECT_FALSE (rescaleCleanly ({}, 8, 8).isValid());
}
} // namespace
