#include "panel/PanelBackgrounds.h"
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
