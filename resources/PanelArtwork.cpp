/*
 * Draws the interface's front panel, and a copy of it with its lamps on. drawUnlit paints from
 * back to front: chassis, title, section plates, then the groups, which share one layout moved
 * right by groupShifts, and the maker's strip. drawLit copies that finished picture and repaints
 * only the keys and one meter bar, at the same key rectangles, so the two pictures line up.
 * Lettering takes its face from the ScopedTypefaces alive on the calling thread, so both calls
 * need the same faces.
 */
#include "PanelArtwork.h"
#include "ArtworkKit.h"
#include "FaderScale.h"

namespace PanelArtwork
{
namespace
{
using namespace ArtworkKit;
using juce::Colour;
using juce::Rectangle;

// Pair 1/2 is the model for every group; the others sit these distances to its right.
constexpr int groupShifts[] { 0, 130, 260, 390, 568 };
// Runs parallel to groupShifts. drawUnlit counts up to groupCount while drawLit walks groupShifts
// itself, so a new group needs an entry in both arrays and a new count, or its keys are lit where
// no group was drawn.
const char* const groupCaptions[] { "1 / 2", "3 / 4", "5 / 6", "7 / 8", "MASTER" };
constexpr int groupCount = 5;
constexpr int masterGroup = 4;

constexpr int frameLeft = 28;
constexpr int frameWidth = 126;
constexpr int scaleTop = 102;
constexpr int scaleBottom = 391;
constexpr int leftScaleX = 48;
constexpr int rightScaleX = 132;
constexpr int leftTrackX = 75;
constexpr int rightTrackX = 105;

// The knob's groove travels between these rows over the fader range.
constexpr float faderTopRow = 100.0f;
// Row 100 stands for 0 dB and row 389 for the floor of -63.5 dB.
constexpr float faderTravel = 289.0f;
constexpr auto faderFloorDb = (float) FaderScale::bottomDecibels;

const Colour chassisColour { 0xff2b2d31 };
const Colour sectionColour { 0xff313338 };
const Colour frameColour { 0xff1c1d20 };
const Colour legendColour { 0xffd3d7dc };
const Colour unlitKeyColour { 0xff3d4045 };
const Colour muteLitColour { 0xffe8261c };
const Colour linkLitColour { 0xffb8a82a };
const Colour litLegendColour { 0xfffff8ec };

// The keys of a group span 30 to 63, 66 to 116 and 119 to 152, two pixels inside the well that
// drawGroup cuts from 28 to 154. The unlit and the lit picture both take them from these
// functions, so a key moved here moves in both.
Rectangle<int> muteLeftKey (int shift)
{
    return { 30 + shift, 452, 33, 29 };
}
Rectangle<int> linkKey (int shift)
{
    return { 66 + shift, 452, 50, 29 };
}
Rectangle<int> muteRightKey (int shift)
{
    return { 119 + shift, 452, 33, 29 };
}
// The left meter of pair 1/2, one pixel inside the sides of its recess, which spans 39 to 59.
Rectangle<int> firstMeterBar()
{
    return { 40, 104, 18, 286 };
}

void drawChassis (juce::Graphics& g)
{
    const auto bounds = Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);

    // The image has no alpha, so this near-black is what shows in the corners outside the rounded
    // face.
    g.fillAll (juce::Colour (0xff060607));

    juce::Path face;
    face.addRoundedRectangle (bounds.reduced (1.0f), 12.0f);

    juce::Graphics::ScopedSaveState state (g);
    // Restored on return by the saved state; otherwise whatever is drawn later would be confined
    // to the face as well.
    g.reduceClipRegion (face);
    fillBrushedMetal (g, bounds.toNearestInt(), chassisColour, 0x51a7e);

    // Light from above: the top of the face catches more of it than the bottom.
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.06f), 0.0f, 0.0f,
                         juce::Colours::black.withAlpha (0.22f), 0.0f, (float) height, false });
    g.fillPath (face);

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    // The clip still holds, so only the inner half of this stroke shows.
    g.strokePath (face, juce::PathStrokeType (1.0f));

    for (auto corner : { juce::Point<float> (12.0f, 12.0f), { width - 12.0f, 12.0f }, { 12.0f, height - 12.0f }, { width - 12.0f, height - 12.0f } })
        drawScrewHead (g, corner, 4.5f);
}

// A rule cut into the metal: a dark line with a catch light under it.
void drawEngravedRule (juce::Graphics& g, int y, float left, float right)
{
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawHorizontalLine (y, left, right);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawHorizontalLine (y + 1, left, right);
}

void drawTitle (juce::Graphics& g)
{
    const auto font = sansFont (13.0f, true).withExtraKerningFactor (0.3f);
    // Measured with the extra kerning already in the font, so the rules stop 12 pixels clear of
    // the word: a width of 80 would give a gap of 52 on either side of the centre.
    const auto textWidth = font.getStringWidthFloat ("OUTPUTS");
    const auto centre = width * 0.5f;
    const auto gap = textWidth * 0.5f + 12.0f;

    drawEngravedRule (g, 34, (float) frameLeft, centre - gap);
    // 722 is the right edge of the master's frame: 28 + 568 + 126.
    drawEngravedRule (g, 34, centre + gap, 722.0f);
    drawEngravedText (g, "OUTPUTS", { centre - gap, 27.0f, gap * 2.0f, 16.0f }, font,
                      legendColour, juce::Justification::centred);
}

void drawSections (juce::Graphics& g)
{
    drawRaisedPlate (g, { 20.0f, 49.0f, 531.0f, 437.0f }, 8.0f, sectionColour);
    drawRaisedPlate (g, { 588.0f, 49.0f, 142.0f, 437.0f }, 8.0f, sectionColour);

    // The divider that sets the master off from the channel pairs.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawVerticalLine (569, 58.0f, 478.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawVerticalLine (570, 58.0f, 478.0f);
}

void drawMeterScale (juce::Graphics& g, int scaleX)
{
    drawRecess (g, { scaleX - 9.0f, 98.0f, 20.0f, 297.0f }, 3.0f, juce::Colour (0xff0b0c0e));

    // Unlit segments of the meter ladder.
    g.setColour (juce::Colour (0xff3c4047));

    // The dots start on rows 102, 106 and so on down to 390.
    for (int y = scaleTop; y < scaleBottom; y += 4)
        g.fillRect (scaleX, y, 2, 2);

    g.setColour (juce::Colour (0xff6a7079));
    g.fillRect (scaleX - 4, scaleTop - 2, 10, 1);
    g.fillRect (scaleX - 4, scaleBottom + 2, 10, 1);
}

void drawFaderTrack (juce::Graphics& g, int trackX)
{
    // Recess, line and end marks are all centred on trackX + 1: for track 75 they span 72 to 80,
    // 75 to 77 and 69 to 83.
    drawRecess (g, { trackX - 3.0f, 96.0f, 8.0f, 302.0f }, 3.0f, juce::Colour (0xff08090a));

    g.setColour (juce::Colour (0xffc9cdd3));
    g.fillRect (trackX, scaleTop, 2, scaleBottom - scaleTop + 1);

    g.setColour (juce::Colour (0xffa2a8b0));
    g.fillRect (trackX - 6, scaleTop - 1, 14, 1);
    g.fillRect (trackX - 6, scaleBottom + 1, 14, 1);
}

// dB ticks between the two faders, at the rows the knob's groove stands on for those values.
void drawFaderTicks (juce::Graphics& g, int shift)
{
    for (int db = 0; db >= -60; db -= 5)
    {
        // Both dB values are negative or zero, so the quotient is a share of the travel: -20 dB
        // gives 100 + 289 * 20 / 63.5, about row 191, and -60 dB gives row 373.
        const auto y = juce::roundToInt (faderTopRow + faderTravel * (float) db / faderFloorDb);
        const auto major = db % 20 == 0;

        g.setColour (major ? juce::Colour (0xff9aa0a8) : juce::Colour (0xff686d75));
        // Long ticks span 86 to 96 and short ones 88 to 94, both centred on 91, halfway between
        // the tracks.
        g.fillRect (shift + (major ? 86 : 88), y, major ? 10 : 6, 1);
    }
}

void drawValueBox (juce::Graphics& g, Rectangle<float> box)
{
    drawRecess (g, box, 3.0f, juce::Colour (0xff0a0e11));

    // A faint reflection on the read-out's glass.
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.05f), 0.0f, box.getY(),
                         juce::Colours::transparentWhite, 0.0f, box.getCentreY(), false });
    g.fillRoundedRectangle (box.reduced (2.0f), 2.0f);
}

void drawKey (juce::Graphics& g, Rectangle<int> key, const juce::String& legend, Colour face, Colour legendInk)
{
    const auto area = key.toFloat();

    drawRaisedPlate (g, area, 3.0f, face);

    // A soft hot spot where the lamp under the cap shines through.
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.12f), area.getCentreX(), area.getCentreY(),
                         juce::Colours::transparentWhite, area.getCentreX(), area.getY(), true });
    // The radial gradient fades out at half the key's height, 14.5 pixels, so the sides of the
    // 50-pixel LINK key stay plain.
    g.fillRoundedRectangle (area.reduced (2.0f), 2.0f);

    const auto font = sansFont (legend.length() > 1 ? 10.0f : 12.0f, true).withExtraKerningFactor (0.08f);
    drawEngravedText (g, legend, area, font, legendInk, juce::Justification::centred);
}

void drawGroup (juce::Graphics& g, int index)
{
    const auto shift = groupShifts[index];
    const auto frameTop = index == masterGroup ? 83.0f : 82.0f;
    const auto frameBottom = index == masterGroup ? 409.0f : 410.0f;

    drawEngravedText (g, groupCaptions[index], { (float) (frameLeft + shift), 60.0f, (float) frameWidth, 16.0f },
                      sansFont (12.5f, true), legendColour, juce::Justification::centred);
    // frameBottom is the last row covered, hence the extra one: 82 to 410 makes 329 rows. The
    // recess has its own fill, so it must come before the scales and tracks that stand on it.
    drawRecess (g, { (float) (frameLeft + shift), frameTop, (float) frameWidth, frameBottom - frameTop + 1.0f },
                6.0f, frameColour);

    drawMeterScale (g, leftScaleX + shift);
    drawMeterScale (g, rightScaleX + shift);
    drawFaderTrack (g, leftTrackX + shift);
    drawFaderTrack (g, rightTrackX + shift);
    drawFaderTicks (g, shift);

    drawValueBox (g, { 28.0f + shift, 414.0f, 63.0f, 32.0f });
    drawValueBox (g, { 91.0f + shift, 414.0f, 63.0f, 32.0f });

    drawRecess (g, { 28.0f + shift, 450.0f, 126.0f, 33.0f }, 4.0f, juce::Colour (0xff17181b));
    drawKey (g, muteLeftKey (shift), "M", unlitKeyColour, legendColour);
    drawKey (g, linkKey (shift), "LINK", unlitKeyColour, legendColour);
    drawKey (g, muteRightKey (shift), "M", unlitKeyColour, legendColour);
}

void drawMakerStrip (juce::Graphics& g)
{
    drawStackedLogo (g, { 22.0f, 494.0f, 100.0f, 76.0f }, juce::Colour (0xffc8ccd2));

    drawRecess (g, { 130.0f, 489.0f, 251.0f, 87.0f }, 6.0f, juce::Colour (0xff08090b));

    drawEngravedText (g, "8 OUTPUT USB AUDIO INTERFACE", { 399.0f, 497.0f, 259.0f, 12.0f },
                      sansFont (9.0f, false).withExtraKerningFactor (0.2f), juce::Colour (0xff9ba1a9),
                      juce::Justification::centred);

    // The path is stretched to the box, so the font height of 64 does not set the final size. The
    // gradient below runs over the box's rows, 517 to 561, and has to move with it.
    const auto name = textPathFittedTo ("Pelvano", sansFont (64.0f, true), { 399.0f, 517.0f, 259.0f, 44.0f });
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillPath (name, juce::AffineTransform::translation (1.5f, 1.5f));
    g.setGradientFill ({ juce::Colour (0xffeef0f2), 0.0f, 517.0f, juce::Colour (0xff979ea6), 0.0f, 561.0f, false });
    g.fillPath (name);
}

void lightMeterBar (juce::Graphics& g, Rectangle<int> bar)
{
    const auto area = bar.toFloat();
    // Position 0 is the bottom: on a bar from row 390 up to 104, yellow falls near row 204 and
    // orange near row 147.
    juce::ColourGradient ladder (juce::Colour (0xff2ad14a), 0.0f, area.getBottom(),
                                 juce::Colour (0xffff3526), 0.0f, area.getY(), false);
    ladder.addColour (0.65, juce::Colour (0xfff4d52a));
    ladder.addColour (0.85, juce::Colour (0xffff8a22));
    g.setGradientFill (ladder);
    g.fillRect (area);

    // Thin gaps keep the look of separate segments.
    g.setColour (juce::Colours::black.withAlpha (0.28f));

    for (int y = bar.getY() + 2; y < bar.getBottom(); y += 4)
        g.fillRect (bar.getX(), y, bar.getWidth(), 1);

    g.setGradientFill ({ juce::Colours::white.withAlpha (0.3f), area.getX(), 0.0f,
                         juce::Colours::transparentWhite, area.getCentreX(), 0.0f, false });
    g.fillRect (area);
}

void lightKey (juce::Graphics& g, Rectangle<int> key, const juce::String& legend, Colour lamp)
{
    // Clips intersect, so without the restore the next key's rectangle would share nothing with
    // this one and would not be drawn.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (key);

    // The lamp's glow spills into the corners around the cap too.
    g.setColour (lamp.withAlpha (0.45f));
    // Has to precede drawKey, whose opaque face would otherwise be tinted by the glow.
    g.fillRect (key);
    drawKey (g, key, legend, lamp, litLegendColour);
}

// Lights only the left bar of the first group; the other meters keep their unlit dots.
void lightMeter (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (firstMeterBar());
    lightMeterBar (g, firstMeterBar());
}
// The layout below is in the pixels of the artwork's own size; other sizes draw it scaled.
void scaleToImage (juce::Graphics& g, const juce::Image& image)
{
    // Has to run before anything is drawn. On an image twice as wide, x 28 lands on pixel 56; the
    // casts keep fractional scales from being cut to whole numbers.
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) width, (float) image.getHeight() / (float) height));
}
} // namespace

juce::Image drawUnlit (juce::Point<int> size)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    scaleToImage (g, image);

    drawChassis (g);
    drawTitle (g);
    drawSections (g);

    for (int index = 0; index < groupCount; ++index)
        drawGroup (g, index);

    drawMakerStrip (g);
    return image;
}

juce::Image drawLit (const juce::Image& unlit)
{
    // An Image is a handle to shared pixels, so without createCopy the lamps would be painted into
    // the caller's unlit picture.
    auto image = unlit.createCopy();
    juce::Graphics g (image);
    scaleToImage (g, image);

    lightMeter (g);

    for (auto shift : groupShifts)
    {
        lightKey (g, muteLeftKey (shift), "M", muteLitColour);
        lightKey (g, linkKey (shift), "LINK", linkLitColour);
        lightKey (g, muteRightKey (shift), "M", muteLitColour);
    }

    return image;
}
} // namespace PanelArtwork
