/*
 * Derives a stricter program description from a panel's: its first frame counts only once the
 * controls show and the sample-rate read-out matches a picture drawn here. A settings file written
 * for the program fixes the window at full size in the screen's corner, so the read-out lies at a
 * known place.
 */
#include "rig/BoundPanelPicture.h"

#include "support/MenuStrip.h"
#include "support/RateReadOut.h"
#include "support/ScopedSettingsFolder.h"

namespace
{
constexpr int fullWidth = 748, fullHeight = 584;

// The read-out's text is drawn with the screen's last rounding: a few pixels may differ.
constexpr int tolerablyDifferentPixels = 10;

bool showsImageAt (const Picture& picture, const juce::Image& expected, juce::Point<int> topLeft)
{
    // A picture too small to hold the read-out counts as not showing it, and no pixel outside it
    // is read.
    if (topLeft.x + expected.getWidth() > picture.width || topLeft.y + expected.getHeight() > picture.height)
        return false;

    int different = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            different += picture.at (topLeft.x + x, topLeft.y + y).getPixelARGB().getNativeARGB() != expected.getPixelAt (x, y).getPixelARGB().getNativeARGB() ? 1 : 0;

    // Nine differing pixels still pass, ten do not.
    return different < tolerablyDifferentPixels;
}
} // namespace

Program boundPanelProgram (const Program& panel, int rate)
{
    const auto readOut = RateReadOut::draw ("Sample Rate: " + juce::String (rate) + " Hz");
    const auto at = RateReadOut::bounds.getPosition() + juce::Point<int> (0, MenuStrip::height);

    auto bound = panel;
    // Keeps the panel's own test by value, as the returned program outlives this call.
    bound.showsContent = [showsControls = panel.showsContent, readOut, at] (const Picture& picture)
    {
        return showsControls (picture) && showsImageAt (picture, readOut, at);
    };

    juce::StringPairArray settings;
    settings.set ("WindowPosition", "0 0 " + juce::String (fullWidth) + " " + juce::String (fullHeight + MenuStrip::height));
    bound.configFiles["Pelvano/Pelvano.settings"] = makeSettingsText (settings);
    return bound;
}
