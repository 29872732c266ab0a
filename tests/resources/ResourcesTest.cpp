/*
 * Checks the embedded pictures: their stored PNG form, their decoded pixels and how they relate to
 * each other. The resources table feeds the tests that run for each picture, and later tables pick
 * rows from it by position. Pictures are decoded through the image cache by load, and pixelsOf
 * flattens them so that whole images compare as vectors. The remaining tests set pictures against
 * each other, such as the lit panel against the unlit one.
 */
#include "resources/ImageRescale.h"
#include "resources/QuorBinaryData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
struct Resource
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    bool storedWithAlpha;
};

// Rows are referred to by index further down: 0 with 7 and 1 with 8 as full and half-size panels,
// 5 and 6 as knobs. A row added anywhere but at the end can shift those indices.
const Resource resources[] {
    { "temp_binary_data_2", QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size, 748, 584, false },
    { "temp_binary_data_3", QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size, 748, 584, false },
    { "temp_binary_data_4", QUORBIN::temp_binary_data_4, QUORBIN::temp_binary_data_4Size, 48, 17, false },
    { "temp_binary_data_5", QUORBIN::temp_binary_data_5, QUORBIN::temp_binary_data_5Size, 48, 17, true },
    { "temp_binary_data_6", QUORBIN::temp_binary_data_6, QUORBIN::temp_binary_data_6Size, 531, 212, false },
    { "temp_binary_data_8", QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size, 22, 33, false },
    { "temp_binary_data_9", QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size, 22, 33, false },
    { "temp_binary_data_10", QUORBIN::temp_binary_data_10, QUORBIN::temp_binary_data_10Size, 374, 292, false },
    { "temp_binary_data_11", QUORBIN::temp_binary_data_11, QUORBIN::temp_binary_data_11Size, 374, 292, false },
    { "temp_binary_data_12", QUORBIN::temp_binary_data_12, QUORBIN::temp_binary_data_12Size, 18, 292, false },
    { "temp_binary_data_13", QUORBIN::temp_binary_data_13, QUORBIN::temp_binary_data_13Size, 18, 292, false },
};

juce::Image load (const char* data, int size)
{
    // The cache hands out one shared image for the same data, so a test that wrote to a loaded
    // picture could change it for the tests after it.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image load (const Resource& r)
{
    return load (r.data, r.size);
}

// Every pixel, read once through one bitmap view.
std::vector<juce::Colour> pixelsOf (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::Colour> pixels;
    pixels.reserve ((size_t) (image.getWidth() * image.getHeight()));

    // Row by row, so pixel x, y ends up at y * width + x, the index PanelTwins uses.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.push_back (bitmap.getPixelColour (x, y));

    return pixels;
}

class EachResource : public ::testing::TestWithParam<Resource>
{
};

std::string resourceName (const ::testing::TestParamInfo<Resource>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (EachResource, DecodesToItsExactSize)
{
    const auto image = load (GetParam());

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);
}

TEST_P (EachResource, IsAnEightBitNonInterlacedPngWithAlphaOnlyWhereStoredSo)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (GetParam().data);
    constexpr unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    constexpr int rgb = 2, rgba = 6;

    // The furthest byte read below is 28. The 8-byte signature and a 4-byte chunk length put the
    // chunk name at 12 and its data at 16, where width and height take 8 bytes and leave the bit
    // depth at 24.
    ASSERT_GT (GetParam().size, 29);
    EXPECT_TRUE (std::equal (std::begin (signature), std::end (signature), bytes));
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes + 12), 4), "IHDR");
    EXPECT_EQ (bytes[24], 8) << "bit depth";
    EXPECT_EQ (bytes[25], GetParam().storedWithAlpha ? rgba : rgb) << "colour type";
    EXPECT_EQ (bytes[28], 0) << "interlace method";
}

TEST_P (EachResource, IsOpaqueInEveryPixel)
{
    const auto image = load (GetParam());

    EXPECT_EQ (image.hasAlphaChannel(), GetParam().storedWithAlpha);

    // Without an alpha channel every pixel reads as 255, so the loop matters for the picture
    // stored with alpha, which must be opaque all the same.
    for (const auto& pixel : pixelsOf (image))
        ASSERT_EQ (pixel.getAlpha(), 255);
}

TEST_P (EachResource, IsDecodedOnceAndThenHandedOutFromTheCache)
{
    const auto first = load (GetParam());
    const auto second = load (GetParam());

    // This asks for the same pixel data object, not merely equal colours. The first image is still
    // held during the second load, so its cache entry stays in use.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

INSTANTIATE_TEST_SUITE_P (Artwork, EachResource, ::testing::ValuesIn (resources), resourceName);

namespace
{
struct HalfSizeTwin
{
    const char* name;
    Resource full, half;
};

const HalfSizeTwin halfSizeTwins[] {
    { "UnlitPanel", resources[0], resources[7] },
    { "LitPanel", resources[1], resources[8] },
};

class EachHalfSizePanel : public ::testing::TestWithParam<HalfSizeTwin>
{
};

std::string halfSizeTwinName (const ::testing::TestParamInfo<HalfSizeTwin>& info)
{
    return info.param.name;
}
} // namespace

// A first start shows these instead of the full-size picture rescaled: they must be that rescale.
TEST_P (EachHalfSizePanel, IsTheFullSizePictureRescaledAsThePanelRescalesIt)
{
    const auto full = load (GetParam().full);
    const auto half = load (GetParam().half);
    // The size comes from the half picture itself; the bounds check below ties it to 374 x 292,
    // half of 748 x 584.
    const auto expected = rescaleCleanly (full, half.getWidth(), half.getHeight());

    ASSERT_TRUE (half.isValid());
    ASSERT_EQ (half.getBounds(), full.getBounds() / 2);
    EXPECT_EQ (pixelsOf (half), pixelsOf (expected));
}

INSTANTIATE_TEST_SUITE_P (Artwork, EachHalfSizePanel, ::testing::ValuesIn (halfSizeTwins), halfSizeTwinName);

namespace
{
// Where the lit twin may differ from the unlit background: the first meter's bar and every key.
std::vector<juce::Rectangle<int>> litRegions()
{
    // Sixteen areas in all: the meter bar, and three keys for each of five shifts. The last group
    // lies 178 pixels after the one before it rather than 130, so its keys start at 598, 634 and
    // 687.
    std::vector<juce::Rectangle<int>> regions { { 40, 104, 18, 286 } };

    for (auto shift : { 0, 130, 260, 390, 568 })
    {
        regions.push_back ({ 30 + shift, 452, 33, 29 });
        regions.push_back ({ 66 + shift, 452, 50, 29 });
        regions.push_back ({ 119 + shift, 452, 33, 29 });
    }

    return regions;
}

bool visiblyDifferent (juce::Colour a, juce::Colour b)
{
    // One channel is enough, but it must differ by more than this: red 100 against 112 counts as
    // the same, 100 against 113 as different.
    constexpr int threshold = 12;
    return std::abs (a.getRed() - b.getRed()) > threshold || std::abs (a.getGreen() - b.getGreen()) > threshold || std::abs (a.getBlue() - b.getBlue()) > threshold;
}

class PanelTwins : public ::testing::Test
{
protected:
    const juce::Image unlitImage = load (QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size);
    const juce::Image litImage = load (QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size);
    const std::vector<juce::Colour> unlit = pixelsOf (unlitImage);
    const std::vector<juce::Colour> lit = pixelsOf (litImage);
    const int width = unlitImage.getWidth();

    bool changed (int x, int y) const
    {
        // One index serves both pictures, which works only while they have the same size.
        const auto i = (size_t) (y * width + x);
        return visiblyDifferent (unlit[i], lit[i]);
    }
};
} // namespace

TEST_F (PanelTwins, AreIdenticalOutsideTheLitRegions)
{
    ASSERT_EQ (litImage.getBounds(), unlitImage.getBounds());
    juce::RectangleList<int> allowed;

    for (const auto& region : litRegions())
        allowed.add (region);

    for (int y = 0; y < unlitImage.getHeight(); ++y)
        for (int x = 0; x < width; ++x)
        {
            // Outside the regions equality is exact, with no threshold. Pixel 63, 460 sits between
            // the first key, columns 30 to 62, and the second, which starts at 66, so it must
            // match.
            if (! allowed.containsPoint ({ x, y }))
            {
                ASSERT_EQ (lit[(size_t) (y * width + x)], unlit[(size_t) (y * width + x)]) << "at " << x << ", " << y;
            }
        }
}

TEST_F (PanelTwins, DifferVisiblyAcrossEveryLitRegion)
{
    for (const auto& region : litRegions())
    {
        std::vector<bool> rowChanged ((size_t) region.getHeight()), columnChanged ((size_t) region.getWidth());
        int changedPixels = 0;

        for (int y = 0; y < region.getHeight(); ++y)
        {
            for (int x = 0; x < region.getWidth(); ++x)
            {
                if (changed (region.getX() + x, region.getY() + y))
                {
                    rowChanged[(size_t) y] = columnChanged[(size_t) x] = true;
                    ++changedPixels;
                }
            }
        }

        SCOPED_TRACE (region.toString().toStdString());
        // Nine tenths of the area, in whole numbers: a 33 x 29 key needs 862 of its 957 pixels. A
        // region one column too wide could still pass with 928, which is why the checks below want
        // a change in every row and column.
        EXPECT_GE (changedPixels * 10, region.getWidth() * region.getHeight() * 9);
        EXPECT_EQ (std::count (rowChanged.begin(), rowChanged.end(), false), 0);
        EXPECT_EQ (std::count (columnChanged.begin(), columnChanged.end(), false), 0);
    }
}

namespace
{
float rowBrightness (const juce::Image& image, int row)
{
    float sum = 0.0f;

    // Leaves out two pixels at each end, so a 22-pixel knob averages 18 of them; the image must be
    // wider than 4.
    for (int x = 2; x < image.getWidth() - 2; ++x)
        sum += image.getPixelAt (x, row).getPerceivedBrightness();

    return sum / (float) (image.getWidth() - 4);
}

class EachKnob : public ::testing::TestWithParam<Resource>
{
};
} // namespace

TEST_P (EachKnob, HasItsGrooveOnTheValueRow)
{
    const auto knob = load (GetParam());
    // The middle of the knob's 33 rows, counted from 0. It must be strictly darker than each other
    // row from 2 to 30.
    constexpr int valueRow = 16;

    for (int row = 2; row < knob.getHeight() - 2; ++row)
    {
        if (row != valueRow)
        {
            EXPECT_LT (rowBrightness (knob, valueRow), rowBrightness (knob, row)) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Knobs, EachKnob, ::testing::Values (resources[5], resources[6]), resourceName);

TEST (KnobArtwork, HighlightedKnobIsTheNormalOneDarkerAndTintedRose)
{
    const auto normal = pixelsOf (load (QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size));
    const auto highlighted = pixelsOf (load (QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size));
    ASSERT_EQ (normal.size(), highlighted.size());

    for (size_t i = 0; i < normal.size(); ++i)
    {
        EXPECT_LT (highlighted[i].getPerceivedBrightness(), normal[i].getPerceivedBrightness());
        EXPECT_GT (highlighted[i].getRed(), highlighted[i].getGreen());
    }
}

TEST (AboutArtwork, ShowsTheNormalCloseButtonWhereTheRealButtonLies)
{
    const auto background = load (QUORBIN::temp_binary_data_6, QUORBIN::temp_binary_data_6Size);
    const auto button = load (QUORBIN::temp_binary_data_4, QUORBIN::temp_binary_data_4Size);
    // The button's 48 x 17 pixels cover columns 116 to 163 and rows 171 to 187, inside the 531 x
    // 212 background.
    const auto underButton = pixelsOf (background.getClippedImage ({ 116, 171, button.getWidth(), button.getHeight() }));

    EXPECT_EQ (underButton, pixelsOf (button));
}
