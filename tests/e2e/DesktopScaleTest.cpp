#include "controls/ImageRescale.h"
#include "panel/PanelBackgrounds.h"
#include "resources/QuorBinaryData.h"
#include "support/EndToEndTest.h"
#include "support/Xdotool.h"

namespace
{
struct ScaleCase
{
    const char* name;
    int xftDpi;
    double scale;
};

/** The panel started on a desktop whose X resources ask for a scale, as xrdb leaves them. */
class DesktopScaling : public EndToEndTest,
                       public ::testing::WithParamInterface<ScaleCase>
{
protected:
    void setXftDpi (int dpi) const
    {
        const auto resources = juce::File::createTempFile ("Xresources");
        resources.replaceWithText ("Xft.dpi: " + juce::String (dpi) + "\n");
        ASSERT_TRUE (runOnDisplay (server.getDisplayName(), "xrdb", { "-merge", resources.getFullPathName() })) << "xrdb does not run";
        resources.deleteFile();
    }
};

// The artwork's product name, which no control covers.
const juce::Rectangle<int> productName { 400, 518, 256, 42 };

// Channel 1's meter ladder, silent, in the full-size artwork.
const juce::Rectangle<int> firstMeter { 40, 104, 18, 286 };

// Where channel 1's knob may stand at 0 dB, as the top-left corners of the full-size knob.
const juce::Rectangle<int> firstKnobCorners { 60, 76, 12, 24 };

/** How far the rows above the knob's groove in the shot are from the knob picture with its
    top-left corner there: mean difference per pixel, summed over red, green and blue. */
double knobDistance (const juce::Image& shot, const juce::Image& knob, juce::Point<int> corner)
{
    double sum = 0.0;
    const auto rows = knob.getHeight() / 3;

    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < knob.getWidth(); ++x)
        {
            const auto a = shot.getPixelAt (corner.x + x, corner.y + y);
            const auto b = knob.getPixelAt (x, y);
            sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        }
    }

    return sum / (rows * knob.getWidth());
}

/** The knob's distance where the shot matches it best among the places it may stand. */
double bestKnobDistance (const juce::Image& shot, const juce::Image& knob, juce::Rectangle<int> corners)
{
    auto best = std::numeric_limits<double>::max();

    for (int y = corners.getY(); y < corners.getBottom(); ++y)
        for (int x = corners.getX(); x < corners.getRight(); ++x)
            best = juce::jmin (best, knobDistance (shot, knob, { x, y }));

    return best;
}

TEST_P (DesktopScaling, OpensAtTheSamePhysicalSizeAsOnANormalScreenAndShowsTheArtworkAtThatSize)
{
    const auto& c = GetParam();
    setXftDpi (c.xftDpi);

    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);

    // The default window is half the artwork wide, the artwork's half height and the menu strip high.
    const auto strip = juce::roundToInt (menuStripHeight * c.scale);
    const juce::Rectangle<int> artwork (0, strip, juce::roundToInt (374 * c.scale), juce::roundToInt (292 * c.scale));
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.getBounds (panelWindow).getWidth() == artwork.getWidth() && windows.getBounds (panelWindow).getHeight() == strip + artwork.getHeight(); },
                                       10000))
        << "the window is " << windows.getBounds (panelWindow).toString();

    // The comparison reads the shot below a strip of the unscaled height.
    const auto shotBelowStrip = [&]
    {
        const auto shot = windows.capture (windows.getBounds (panelWindow));
        return shot.getClippedImage (shot.getBounds().withTrimmedTop (strip - menuStripHeight));
    };

    const auto expected = rescaleBackground (getUnlitBackground(), artwork.getWidth(), artwork.getHeight());
    const auto area = (productName.toDouble() * (artwork.getWidth() / 748.0)).toNearestInt();
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return distance (shotBelowStrip(), expected, area) < 12.0; },
                                       10000))
        << "mean distance " << distance (shotBelowStrip(), expected, area);

    // The meter and the knob show every pixel of their pictures at that size, not a blur of a smaller one.
    const auto toArtwork = artwork.getWidth() / 748.0;
    const auto meter = (firstMeter.toDouble() * toArtwork).toNearestInt();
    EXPECT_LT (distance (shotBelowStrip(), expected, meter), 9.5) << "the meter is not drawn at the screen's density";

    const auto pairIsLinked = juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size);
    const auto knob = rescaleCleanly (pairIsLinked, juce::roundToInt (22 * toArtwork), juce::roundToInt (33 * toArtwork));
    const auto corners = (firstKnobCorners.toDouble() * toArtwork).toNearestInt().translated (0, strip);
    const auto knobShot = windows.capture (windows.getBounds (panelWindow));
    EXPECT_LT (bestKnobDistance (knobShot, knob, corners), 20.0) << "the knob is not drawn at the screen's density";

    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), juce::String ("scaled-") + c.name);
}

INSTANTIATE_TEST_SUITE_P (DesktopScaling,
                          DesktopScaling,
                          ::testing::Values (ScaleCase { "At100Percent", 96, 1.0 },
                                             ScaleCase { "At150Percent", 144, 1.5 },
                                             ScaleCase { "At200Percent", 192, 2.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
