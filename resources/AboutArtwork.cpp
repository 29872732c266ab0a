/*
 * Paints the About window's background and its CLOSE button entirely in code. drawBackground works
 * from back to front: the studio backdrop, the device, the info panel with its text, the web
 * address and finally the button, so each layer may cover those before it. Positions are pixels of
 * the finished picture, and the device's parts are laid out around frontFace. Text takes its font
 * from sansFont, so a ScopedTypefaces must be alive on the drawing thread.
 */
#include "AboutArtwork.h"
#include "ArtworkKit.h"

#include <iterator>

namespace AboutArtwork
{
namespace
{
using namespace ArtworkKit;
using juce::Colour;
using juce::Rectangle;

// Also fills the corners of the CLOSE button, so the two have to stay the same colour.
const Colour infoPanelColour { 0xff1a1c21 };
const Colour textColour { 0xffc4c9d0 };
const Colour linkColour { 0xff86aee8 };

// Leaves 10 pixels free above and below in the picture's height of 212, and ends at x 266, short
// of the front face at 292.
const Rectangle<float> infoPanel { 10.0f, 10.0f, 256.0f, 192.0f };
const Rectangle<float> webAddressBox { 67.0f, 143.0f, 140.0f, 16.0f };
const juce::Point<int> closeButtonPosition { 116, 171 };

// Where the rendered interface stands in the picture.
const Rectangle<float> frontFace { 292.0f, 98.0f, 220.0f, 52.0f };
// The top face's far edge lies 20 pixels above the front face and 12 in from either side: it runs
// from x 304 to 500 at y 78.
constexpr float topDepth = 20.0f;
constexpr float topInset = 12.0f;

void drawInfoPanel (juce::Graphics& g)
{
    g.setColour (infoPanelColour);
    g.fillRoundedRectangle (infoPanel, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    // Drawn on the second row, since the black outline below covers the first. It stops 10 pixels
    // from either side, where the rounded corners begin.
    g.drawHorizontalLine ((int) infoPanel.getY() + 1, infoPanel.getX() + 10.0f, infoPanel.getRight() - 10.0f);
    g.setColour (juce::Colours::black);
    // Half a pixel inwards puts a stroke one pixel wide on whole pixels instead of smearing it
    // over two.
    g.drawRoundedRectangle (infoPanel.reduced (0.5f), 10.0f, 1.0f);
}

void drawInfoText (juce::Graphics& g)
{
    drawWideLogo (g, { 81.0f, 18.0f, 114.0f, 30.0f }, textColour);

    const auto name = textPathFittedTo ("Pelvano", sansFont (40.0f, true), { 66.0f, 56.0f, 142.0f, 24.0f });
    g.setColour (juce::Colours::black);
    // The same path, one pixel right and down, serves as a shadow and must be filled before the
    // name itself.
    g.fillPath (name, juce::AffineTransform::translation (1.0f, 1.0f));
    // The gradient runs from y 56 to 80, the top and bottom of the box that the name was stretched
    // into.
    g.setGradientFill ({ juce::Colour (0xffeef0f2), 0.0f, 56.0f, juce::Colour (0xff9ea4ab), 0.0f, 80.0f, false });
    g.fillPath (name);

    const auto textArea = infoPanel.reduced (8.0f, 0.0f);
    g.setColour (juce::Colour (0xff868c95));
    g.setFont (sansFont (8.0f, false));

    // The program is free software: its About box says so, as the GPL asks of interactive programs.
    const char* const licenceNotice[] {
        "\xc2\xa9 Quor Sound Systems. Free software under the GNU GPL v3.",
        "It comes with ABSOLUTELY NO WARRANTY.",
        "Source code: www.quorsound.example/pelvano",
    };

    for (int line = 0; line < (int) std::size (licenceNotice); ++line)
        g.drawFittedText (juce::CharPointer_UTF8 (licenceNotice[line]),
                          textArea.withY (82.0f + 9.5f * (float) line).withHeight (10.0f).toNearestInt(),
                          juce::Justification::centred, 1, 0.85f);

    g.setColour (textColour);
    g.setFont (sansFont (10.5f, false).italicised());
    g.drawText ("Every output, exactly where you want it.", textArea.withY (112.0f).withHeight (15.0f),
                juce::Justification::centred, false);
}

void drawWebAddress (juce::Graphics& g)
{
    const juce::String address ("www.quorsound.example");
    const auto font = sansFont (12.0f, false);
    const auto textWidth = font.getStringWidthFloat (address);
    const auto centre = webAddressBox.getCentreX();

    g.setColour (linkColour);
    g.setFont (font);
    g.drawText (address, webAddressBox, juce::Justification::centred, false);
    // The underline takes the measured width of the text, not that of the box, so it fits the
    // address whatever its length.
    g.fillRect (centre - textWidth * 0.5f, webAddressBox.getBottom() - 2.0f, textWidth, 1.0f);
}

void drawStudioBackdrop (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c0d0f));

    // A radial glow behind the device: its centre at x 402 is the middle of the front face (292 +
    // 110), and 220 pixels out it has faded to the colour of the plain fill.
    g.setGradientFill ({ juce::Colour (0xff4d5259), 402.0f, 70.0f,
                         juce::Colour (0xff0c0d0f), 402.0f + 220.0f, 70.0f, true });
    g.fillRect (0, 0, width, height);

    // The desk the interface stands on, fading into the dark towards the viewer.
    juce::ColourGradient desk (juce::Colour (0x002a2d32), 0.0f, 138.0f,
                               juce::Colour (0xff0b0c0e), 0.0f, (float) height, false);
    // The desk is 74 pixels high, so 0.16 puts its full colour about 12 pixels down, near y 150
    // where the case ends. Above that it fades in from the same colour at zero alpha, which avoids
    // a hard horizon.
    desk.addColour (0.16, juce::Colour (0xff2a2d32));
    g.setGradientFill (desk);
    g.fillRect (0, 138, width, height - 138);
}

// The near edge is the top edge of frontFace, so the two faces meet without a gap.
juce::Path topFacePath()
{
    juce::Path top;
    top.startNewSubPath (frontFace.getX(), frontFace.getY());
    top.lineTo (frontFace.getRight(), frontFace.getY());
    top.lineTo (frontFace.getRight() - topInset, frontFace.getY() - topDepth);
    top.lineTo (frontFace.getX() + topInset, frontFace.getY() - topDepth);
    top.closeSubPath();
    return top;
}

// The ellipse spans y 136 to 158 and is 6 pixels wider than the case on either side. Drawn first,
// it is covered by the case except where it spills out around and below.
void drawCaseShadow (juce::Graphics& g)
{
    juce::Path footprint;
    footprint.addEllipse (frontFace.getX() - 6.0f, frontFace.getBottom() - 14.0f, frontFace.getWidth() + 12.0f, 22.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 14, { 0, 6 }).drawForPath (g, footprint);
}

void drawCase (juce::Graphics& g)
{
    // Each foot is 18 wide and ends up 10 pixels in from its side of the case: 302 to 320 and 484
    // to 502. The top 2 of its 6 rows are hidden by the front face drawn later.
    for (auto footX : { frontFace.getX() + 10.0f, frontFace.getRight() - 28.0f })
    {
        g.setColour (juce::Colour (0xff050505));
        g.fillRoundedRectangle (footX, frontFace.getBottom() - 2.0f, 18.0f, 6.0f, 2.0f);
    }

    const auto top = topFacePath();
    g.setGradientFill ({ juce::Colour (0xff3d4046), 0.0f, frontFace.getY() - topDepth,
                         juce::Colour (0xff6a6f77), 0.0f, frontFace.getY(), false });
    g.fillPath (top);

    {
        // Ends the clip with this block; otherwise whatever is drawn afterwards would be cut off
        // at the front face.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (frontFace.toNearestInt());
        // The fixed seed gives the same grain on every run.
        fillBrushedMetal (g, frontFace.toNearestInt(), juce::Colour (0xff25272b), 0xab0e7);
        g.setGradientFill ({ juce::Colours::white.withAlpha (0.1f), 0.0f, frontFace.getY(),
                             juce::Colours::black.withAlpha (0.35f), 0.0f, frontFace.getBottom(), false });
        g.fillRect (frontFace);
    }

    // The front edge catches the studio light; the bottom edge falls into shadow.
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawHorizontalLine ((int) frontFace.getY(), frontFace.getX(), frontFace.getRight());
    g.setColour (juce::Colours::black);
    g.drawRect (frontFace, 1.0f);
}

// Half opaque at the centre and fully transparent at the radius, where the ellipse ends too, so no
// rim shows. The colour's own alpha is replaced.
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, Colour colour)
{
    g.setGradientFill ({ colour.withAlpha (0.5f), centre.x, centre.y,
                         colour.withAlpha (0.0f), centre.x + radius, centre.y, true });
    g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

// Counted from the bottom: of six steps, 0 to 3 are green, 4 is yellow and 5 is red.
Colour ledColour (int step, int steps)
{
    if (step >= steps - 1)
        return Colour (0xffff3b2e);
    if (step >= steps - 2)
        return Colour (0xfff5cf2b);
    return Colour (0xff33d455);
}

void drawLedColumn (juce::Graphics& g, float x, int litCount)
{
    constexpr int steps = 6;

    for (int step = 0; step < steps; ++step)
    {
        // Step 0 sits at y 136 and each further step 5 pixels higher, which leaves gaps of 2 and
        // puts the sixth at y 111.
        const auto led = Rectangle<float> (x, 136.0f - step * 5.0f, 4.0f, 3.0f);
        const auto colour = ledColour (step, steps);
        const auto lit = step < litCount;

        // An unlit LED keeps a dark, dull version of its own colour, so the scale can still be
        // read.
        g.setColour (lit ? colour : colour.darker (2.6f).withMultipliedSaturation (0.4f));
        g.fillRect (led);

        if (lit)
            drawGlow (g, led.getCentre(), 5.0f, colour);
    }
}

void drawMeterBank (juce::Graphics& g)
{
    // A frozen moment of programme: the levels of the eight outputs.
    constexpr int levels[] { 5, 4, 6, 3, 4, 5, 2, 3 };

    // Integer division adds 3 pixels after each pair of outputs: the columns start at x 352, 359,
    // 369, 376 and so on up to 410.
    for (int channel = 0; channel < 8; ++channel)
        drawLedColumn (g, 352.0f + channel * 7.0f + (channel / 2) * 3.0f, levels[channel]);
}

// The angle is in radians, clockwise from straight up: 0.9 points to the upper right, -2.2 to the
// lower left.
void drawPhotoKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const auto body = Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    juce::Path outline;
    outline.addEllipse (body);
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), (int) (radius * 0.6f) + 2, { 1, 3 }).drawForPath (g, outline);

    // The light spot lies off centre, towards the upper left, as if the studio light came from
    // there.
    g.setGradientFill ({ juce::Colour (0xffa8adb4), body.getX() + radius * 0.6f, body.getY() + radius * 0.4f,
                         juce::Colour (0xff1e2024), body.getRight(), body.getBottom(), true });
    g.fillEllipse (body);

    const auto cap = body.reduced (radius * 0.22f);
    g.setGradientFill ({ juce::Colour (0xff6c7178), cap.getX(), cap.getY(),
                         juce::Colour (0xff2a2d31), cap.getRight(), cap.getBottom(), false });
    g.fillEllipse (cap);

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (body, 1.0f);

    const auto tip = centre.getPointOnCircumference (radius * 0.7f, angle);
    g.setColour (juce::Colour (0xfff2f2f2));
    // The pointer ends at 70% of the radius, inside the cap, which reaches 78%. The minimum width
    // keeps it visible on small knobs: a radius of 9 gives 1.26, a radius of 5 would give 0.7 and
    // gets 1.2.
    g.drawLine ({ centre.getPointOnCircumference (radius * 0.25f, angle), tip }, juce::jmax (1.2f, radius * 0.14f));

    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillEllipse (cap.getX() + radius * 0.2f, cap.getY() + radius * 0.1f, radius * 0.6f, radius * 0.35f);
}

void drawHeadphoneJack (juce::Graphics& g, juce::Point<float> centre)
{
    const auto nut = Rectangle<float> (13.0f, 13.0f).withCentre (centre);
    g.setGradientFill ({ juce::Colour (0xffd0d4d9), nut.getX(), nut.getY(),
                         juce::Colour (0xff4a4d52), nut.getRight(), nut.getBottom(), false });
    g.fillEllipse (nut);
    g.setColour (juce::Colour (0xff050505));
    // Taking 3.5 off each side of the 13-pixel nut leaves a hole 6 pixels across.
    g.fillEllipse (nut.reduced (3.5f));
}

void drawFrontPanelLegends (juce::Graphics& g)
{
    drawQuorMark (g, { 298.0f, 104.0f, 14.0f, 14.0f }, juce::Colour (0xffc0c5cc));
    g.setColour (juce::Colour (0xffd7dbe0));
    g.setFont (sansFont (9.0f, true));
    g.drawText ("Pelvano", Rectangle<float> (314.0f, 104.0f, 40.0f, 14.0f), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff8d939b));
    g.setFont (sansFont (5.5f, false));
    // Starts at y 141, just under the lowest LEDs, which end at 139.
    g.drawText ("OUTPUTS 1 - 8", Rectangle<float> (352.0f, 141.0f, 74.0f, 7.0f), juce::Justification::centred, false);
}

void drawDevice (juce::Graphics& g)
{
    // The shadow and the case come first, because the legends, meters, jack and knobs are painted
    // onto the case.
    drawCaseShadow (g);
    drawCase (g);
    drawFrontPanelLegends (g);
    drawMeterBank (g);
    drawHeadphoneJack (g, { 306.0f, 134.0f });
    drawPhotoKnob (g, { 446.0f, 124.0f }, 9.0f, -2.2f);
    drawPhotoKnob (g, { 484.0f, 123.0f }, 17.0f, 0.9f);
    drawGlow (g, { 506.0f, 104.0f }, 6.0f, juce::Colour (0xff3f8cff));
    g.setColour (juce::Colour (0xffa9ccff));
    // The 3-pixel dot is centred on 506, 104 like the glow beneath it.
    g.fillEllipse (504.5f, 102.5f, 3.0f, 3.0f);
}
} // namespace

juce::Image drawCloseButton (juce::Image::PixelFormat format, bool outlined)
{
    juce::Image image (format, closeWidth, closeHeight, true);
    juce::Graphics g (image);
    // The half-pixel inset keeps the outline of one pixel on whole pixels and inside the image.
    const auto button = juce::Rectangle<float> (0.5f, 0.5f, closeWidth - 1.0f, closeHeight - 1.0f);

    // Opaque everywhere: the corners take the colour of the panel the button sits on.
    g.fillAll (infoPanelColour);
    g.setGradientFill ({ Colour (0xff2e4d8c), 0.0f, 0.0f, Colour (0xff152447), 0.0f, (float) closeHeight, false });
    g.fillRoundedRectangle (button, 4.0f);
    g.setColour (Colour (0xff0a1226));
    g.drawRoundedRectangle (button, 4.0f, 1.0f);

    const auto font = sansFont (9.5f, true).withExtraKerningFactor (0.08f);
    g.setColour (Colour (0xffd6dae0));
    g.setFont (font);
    g.drawText ("CLOSE", button, juce::Justification::centred, false);

    // The outlined look differs in nothing but this rectangle, so swapping the two pictures does
    // not move the button or its word.
    if (outlined)
    {
        // Rounding the word's width and adding 6 leaves about 3 pixels between the letters and the
        // frame on either side.
        const auto wordWidth = (float) juce::roundToInt (font.getStringWidthFloat ("CLOSE")) + 6.0f;
        g.setColour (juce::Colours::red);
        g.drawRect (juce::Rectangle<float> (wordWidth, 12.0f).withCentre ({ closeWidth * 0.5f, closeHeight * 0.5f }).toNearestInt(), 1);
    }

    return image;
}

juce::Image drawBackground()
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);

    drawStudioBackdrop (g);
    drawDevice (g);
    drawInfoPanel (g);
    drawInfoText (g);
    drawWebAddress (g);
    // The button is part of the background in its normal look, at the place where the real one
    // lies over it.
    g.drawImageAt (drawCloseButton (juce::Image::RGB, false), closeButtonPosition.x, closeButtonPosition.y);
    return image;
}
} // namespace AboutArtwork
