#include "IconArtwork.h"
#include "ArtworkKit.h"

namespace IconArtwork
{
namespace
{
const juce::Colour plateColour { 0xff2b2d31 };
const juce::Colour markColour { 0xffc8ccd2 };

// Shares of the icon's size. The desktop's icon themes leave a margin around the plate; the mark
// fills the plate as the Q fills a key on the interface's front.
constexpr float margin = 0.06f;
constexpr float cornerShare = 0.18f;
constexpr float markShare = 0.72f;

void drawPlate (juce::Graphics& g, juce::Rectangle<float> plate)
{
    const auto corner = plate.getWidth() * cornerShare;
    juce::Path face;
    face.addRoundedRectangle (plate, corner);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (face);
    ArtworkKit::fillBrushedMetal (g, plate.getSmallestIntegerContainer(), plateColour, 0x1c0);
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.12f), 0.0f, plate.getY(),
                         juce::Colours::black.withAlpha (0.3f), 0.0f, plate.getBottom(), false });
    g.fillPath (face);

    // Small icons keep a one-pixel edge so that the plate stands out on a dark desktop too.
    const auto edge = juce::jmax (1.0f, plate.getWidth() / 64.0f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (face, juce::PathStrokeType (edge));
}
} // namespace

juce::Image draw (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    const auto plate = juce::Rectangle<float> ((float) size, (float) size).reduced ((float) size * margin);
    drawPlate (g, plate);
    ArtworkKit::drawQuorMark (g, plate.withSizeKeepingCentre (plate.getWidth() * markShare, plate.getHeight() * markShare), markColour);
    return image;
}
} // namespace IconArtwork
