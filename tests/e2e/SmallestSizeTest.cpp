#include "resources/ImageRescale.h"
#include "support/EndToEndTest.h"

namespace
{
constexpr int livenessTimeoutMs = 15000;

// The row of M and LINK buttons in the artwork of a half-size panel.
const juce::Rectangle<int> buttonRowAtHalfSize { 10, 223, 354, 22 };

/** The real panel at full size and then at the smallest size, looked at on the screen. */
class SmallestSize : public EndToEndTest
{
protected:
    juce::Image artworkOfWindow() const
    {
        const auto shot = windows.capture (windows.getBounds (panelWindow));
        return shot.getClippedImage (shot.getBounds().withTrimmedTop (menuStripHeight)).createCopy();
    }
};

TEST_F (SmallestSize, TheButtonsAtHalfSizeShowTheFullSizeArtworkScaledByAGoodFilter)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    const auto full = artworkOfWindow();

    windows.requestClose (panelWindow);
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return windows.findWindows (windowTitle).isEmpty(); },
                                       livenessTimeoutMs));

    writeSettings ([]
                   {
                       juce::StringPairArray values;
                       values.set ("WindowPosition", juce::String (fullSizeX) + " " + juce::String (fullSizeY) + " 374 316");
                       return values; }());
    restartPanel();
    ASSERT_NE (panelWindow, 0u);

    const auto shot = windows.capture (windows.getBounds (panelWindow));
    ASSERT_EQ (shot.getWidth(), 374);
    saveScreenshot (shot, "smallest-size");

    // Within a few hundredths of full scale over the row, where a picked pixel shows as tens.
    const auto expected = rescaleCleanly (full, 374, 292);
    EXPECT_LT (distance (shot, expected, buttonRowAtHalfSize), 3.0);
}
} // namespace
