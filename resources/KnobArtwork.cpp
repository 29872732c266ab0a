/*
 * Paints the fader's cap at a requested size in pixels. One routine lays down the corner fill, the
 * lit face, the grip and last the outline; the two public functions differ only in the set of
 * tones they hand it. Coordinates stay in the 22 by 33 layout and a transform scales them to the
 * image.
 */
#include "KnobArtwork.h"

namespace KnobArtwork
{
namespace
{
using juce::Colour;

constexpr int grooveRow = 16;

// Filled by position, so a change in the order of these fields must be made in both tone functions
// too, or colours land on the wrong parts.
struct CapTones
{
    Colour corner, outline, top, crown, bottom, groove, grooveLight, rib;
};

CapTones normalTones()
{
    return { Colour (0xff141517), Colour (0xff1d1e21), Colour (0xffd5d8dc), Colour (0xffffffff),
             Colour (0xffb9bdc2), Colour (0xff4c4f55), Colour (0xfff6f7f8), Colour (0xff9fa3a9) };
}

// Scaling the channels, rather than blending towards a colour, darkens every pixel,
// the dark outline and corners included.
Colour rose (Colour c)
{
    // White comes out near 219, 148, 168, and always opaque.
    return Colour::fromFloatRGBA (c.getFloatRed() * 0.86f, c.getFloatGreen() * 0.58f,
                                  c.getFloatBlue() * 0.66f, 1.0f);
}

CapTones highlightedTones()
{
    const auto n = normalTones();
    return { rose (n.corner), rose (n.outline), rose (n.top), rose (n.crown),
             rose (n.bottom), rose (n.groove), rose (n.grooveLight), rose (n.rib) };
}

void drawFace (juce::Graphics& g, juce::Rectangle<float> cap, const CapTones& tones)
{
    // A cylindrical cap lit from above: brightest just over the groove.
    juce::ColourGradient face (tones.top, 0.0f, cap.getY(), tones.bottom, 0.0f, cap.getBottom(), false);
    face.addColour (0.45, tones.crown);
    g.setGradientFill (face);
    g.fillRoundedRectangle (cap, 4.0f);
}

void drawGrip (juce::Graphics& g, const CapTones& tones)
{
    g.setColour (tones.rib.withAlpha (0.55f));

    // Ribs fall on rows 4, 7, 10, 22, 25 and 28; rows 13, 16 and 19 lie within three of the groove
    // and stay bare.
    for (int row = 4; row < height - 4; row += 3)
        if (std::abs (row - grooveRow) > 3)
            g.fillRect (3, row, width - 6, 1);

    // The band right of the middle, where the cap's ridge turns away from the light.
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.fillRect (12, 1, 3, height - 2);

    g.setColour (tones.groove);
    g.fillRect (1, grooveRow, width - 2, 1);
    g.setColour (tones.grooveLight);
    g.fillRect (2, grooveRow + 1, width - 4, 1);
}

juce::Image drawCap (const CapTones& tones, juce::Point<int> size)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) size.x / (float) width, (float) size.y / (float) height));
    const auto cap = juce::Rectangle<float> (0.5f, 0.5f, width - 1.0f, height - 1.0f);

    // The image has no alpha, so the corners outside the rounded face need a colour of their own.
    g.fillAll (tones.corner);
    drawFace (g, cap, tones);
    drawGrip (g, tones);

    g.setColour (tones.outline);
    g.drawRoundedRectangle (cap, 4.0f, 1.0f);
    return image;
}
} // namespace

juce::Image drawNormal (juce::Point<int> size)
{
    return drawCap (normalTones(), size);
}
juce::Image drawHighlighted (juce::Point<int> size)
{
    return drawCap (highlightedTones(), size);
}
} // namespace KnobArtwork
