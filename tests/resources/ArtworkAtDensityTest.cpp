/*
 * Checks that artwork drawn in code matches the embedded pictures and stays sharp when drawn
 * larger. Each drawing is first compared pixel by pixel with its embedded picture at that
 * picture's own size. Drawings at 1.25, 1.5 and 2 times are then measured with edgeHardness
 * against the embedded picture and a stretched copy of it. The last tests use PanelArtworkDrawing,
 * where find both asks for a size and returns its pictures once they exist, so they pump messages
 * after asking and before counting callbacks.
 */
#include "resources/ArtworkAtDensity.h"
#include "resources/PanelArtworkDrawing.h"
#include "resources/QuorBinaryData.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// An embedded picture paired with the code that draws it. The name becomes the test's suffix, so
// gtest needs it unique and free of spaces and punctuation.
struct DrawnPicture
{
    const char* name;
    const char* embedded;
    int embeddedSize;
    std::function<juce::Image (juce::Point<int>)> draw;
};

const DrawnPicture drawnPictures[] {
    { "UnlitPanel", QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size, [] (auto size)
      { return ArtworkAtDensity::drawPanel (size).unlit; } },
    { "LitPanel", QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size, [] (auto size)
      { return ArtworkAtDensity::drawPanel (size).lit; } },
    { "LinkedKnob", QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size, [] (auto size)
      { return ArtworkAtDensity::drawKnob (true, size); } },
    { "Knob", QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size, [] (auto size)
      { return ArtworkAtDensity::drawKnob (false, size); } },
};

// Compares colours with their alpha, pixel for pixel. The loops follow a's size alone, so b must
// be at least as large, which is why the tests compare bounds first.
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                ++count;

    return count;
}

/** The 99.5th percentile of the brightness steps between neighbouring pixels, across and down:
    how hard the picture's edges are. A stretched picture spreads every edge over more pixels. */
int edgeHardness (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto brightness = [&] (int x, int y)
    { return juce::roundToInt (255.0f * bitmap.getPixelColour (x, y).getPerceivedBrightness()); };
    std::vector<int> steps;

    // Stops one short of the last row and column, because each pixel is compared with its right
    // and lower neighbour. An image under two pixels either way would leave steps empty and
    // nothing to pick below.
    for (int y = 0; y + 1 < image.getHeight(); ++y)
    {
        for (int x = 0; x + 1 < image.getWidth(); ++x)
        {
            steps.push_back (std::abs (brightness (x + 1, y) - brightness (x, y)));
            steps.push_back (std::abs (brightness (x, y + 1) - brightness (x, y)));
        }
    }

    std::sort (steps.begin(), steps.end());
    // A 22 x 33 knob gives 21 * 32 * 2 = 1344 steps and index 1337, so the six largest are passed
    // over and a few odd pixels cannot set the result.
    return steps[steps.size() * 995 / 1000];
}

juce::Image areaOf (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.getClippedImage (area);
}

juce::Point<int> scaled (juce::Point<int> size, double scale)
{
    // Rounded to whole pixels: the 748 x 584 panel becomes 935 x 730 at 1.25, and the knob's 33
    // rows become 41 from 41.25.
    return (size.toDouble() * scale).roundToInt();
}

class DrawnInThePanel : public ::testing::TestWithParam<DrawnPicture>
{
};

std::string pictureName (const ::testing::TestParamInfo<DrawnPicture>& info)
{
    return info.param.name;
}
} // namespace

// The panel draws at other densities with the code and the typefaces the build drew the
// embedded pictures with: at their own size the two must not differ by a single pixel.
TEST_P (DrawnInThePanel, AtItsOwnSizeIsTheEmbeddedPicture)
{
    const auto embedded = juce::ImageCache::getFromMemory (GetParam().embedded, GetParam().embeddedSize);
    ASSERT_TRUE (embedded.isValid());

    // The bounds start at 0, 0, so their bottom right corner is the width and height as a point.
    const auto drawn = GetParam().draw (embedded.getBounds().getBottomRight());
    ASSERT_EQ (drawn.getBounds(), embedded.getBounds());
    EXPECT_EQ (countDifferentPixels (drawn, embedded), 0);
}

INSTANTIATE_TEST_SUITE_P (ArtworkAtDensity, DrawnInThePanel, ::testing::ValuesIn (drawnPictures), pictureName);

struct LargerCase
{
    const char* name;
    double scale;
};

class DrawnLarger : public ::testing::TestWithParam<LargerCase>
{
};

/* The product name's letters and the knob's grip: fine detail, where a stretched picture blurs.
   Drawn larger, their hardest edges keep at least three quarters of their hardness at the own
   size (the knob's one-pixel rows fall between pixels at 1.5 times); stretched, they keep less. */
constexpr double keptHardness = 0.75;

TEST_P (DrawnLarger, KeepsItsEdgesAsHardAsAtItsOwnSize)
{
    const auto scale = GetParam().scale;
    const juce::Rectangle<int> productName { 400, 518, 256, 42 };
    // The same letters in the enlarged picture: at 2.0 the area is 512 x 84 at 800, 1036.
    const auto name = (productName.toDouble() * scale).toNearestInt();
    const auto panel = juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size);
    const auto panelSize = scaled (panel.getBounds().getBottomRight(), scale);
    const auto knob = juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size);
    const auto knobSize = scaled (knob.getBounds().getBottomRight(), scale);
    const auto stretched = [] (const juce::Image& image, juce::Point<int> size)
    { return image.rescaled (size.x, size.y, juce::Graphics::highResamplingQuality); };

    // An own-size hardness of 100 would demand at least 75 from the drawing and less than 75 from
    // the stretched copy.
    const auto nameHardness = edgeHardness (areaOf (panel, productName));
    EXPECT_GE (edgeHardness (areaOf (ArtworkAtDensity::drawPanel (panelSize).unlit, name)), nameHardness * keptHardness);
    // The measure tells a stretched picture from a drawn one.
    EXPECT_LT (edgeHardness (areaOf (stretched (panel, panelSize), name)), nameHardness * keptHardness);

    const auto knobHardness = edgeHardness (knob);
    EXPECT_GE (edgeHardness (ArtworkAtDensity::drawKnob (false, knobSize)), knobHardness * keptHardness);
    EXPECT_LT (edgeHardness (stretched (knob, knobSize)), knobHardness * keptHardness);
}

INSTANTIATE_TEST_SUITE_P (ArtworkAtDensity,
                          DrawnLarger,
                          ::testing::Values (LargerCase { "OneAndAQuarterTimes", 1.25 },
                                             LargerCase { "OneAndAHalfTimes", 1.5 },
                                             LargerCase { "Twice", 2.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

/** The drawing in the background as the panel uses it: a size asked for, the message loop run. */
class BackgroundDrawing : public ::testing::Test
{
protected:
    // Declared before drawing, whose callback increments it: members are destroyed in reverse
    // order, so the counter outlives the object that calls back.
    int readyCalls = 0;
    PanelArtworkDrawing drawing { [this]
                                  { ++readyCalls; } };
};

TEST_F (BackgroundDrawing, HandsOutNothingUntilTheSizeAskedForIsDrawnAndThenThePicturesOfThatSize)
{
    const juce::Point<int> size (1122, 876);

    EXPECT_TRUE (drawing.find (size).unlit.isNull());
    ASSERT_TRUE (pumpUntil ([this]
                            { return readyCalls == 1; },
                            20000));

    const auto pictures = drawing.find (size);
    EXPECT_EQ (pictures.unlit.getBounds().getBottomRight(), size);
    EXPECT_EQ (pictures.lit.getBounds().getBottomRight(), size);
    EXPECT_EQ (countDifferentPixels (pictures.unlit, ArtworkAtDensity::drawPanel (size).unlit), 0);
}

TEST_F (BackgroundDrawing, ASizeAskedForWhileAnotherIsDrawnIsDrawnNextAndOnlyItIsAnnounced)
{
    const juce::Point<int> first (935, 730), second (1496, 1168);

    EXPECT_TRUE (drawing.find (first).unlit.isNull());
    EXPECT_TRUE (drawing.find (second).unlit.isNull());
    ASSERT_TRUE (pumpUntil ([this]
                            { return readyCalls > 0; },
                            20000));

    // The wait above ends on the first announcement, whichever size it is for. The size check
    // below then shows that it was for the second, since a null image's bounds end at 0, 0.
    EXPECT_EQ (readyCalls, 1);
    EXPECT_EQ (drawing.find (second).unlit.getBounds().getBottomRight(), second);
}

TEST_F (BackgroundDrawing, ADrawingReleasedWhileUnderWayIsDroppedUnannounced)
{
    const juce::Point<int> size (1122, 876);

    EXPECT_TRUE (drawing.find (size).unlit.isNull());
    drawing.release();
    // Gives a drawing already under way time to finish, so that a late callback would be counted
    // below.
    pumpMessages (5000);

    EXPECT_EQ (readyCalls, 0);
    EXPECT_TRUE (drawing.find (size).unlit.isNull()) << "the released drawing was kept";
}
