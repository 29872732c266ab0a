/*
 * Shared drawing tools for the artwork: typefaces, brushed metal, engraved text, recessed and
 * raised surfaces, screws and the logo. A ScopedTypefaces names the faces that sansFont hands out
 * on its thread, so it must outlive the text drawn under it. The logos combine the mark with
 * engraved text, and sizes follow from the area given, so the same code serves different
 * resolutions. Randomness comes from a caller's seed, which keeps the drawings repeatable.
 */
#include "ArtworkKit.h"

namespace ArtworkKit
{
// Per thread, so that the panel can draw on threads of its own while its window shows.
static thread_local const ScopedTypefaces* currentTypefaces = nullptr;

// Remembers the faces in force before it, so scopes can nest. They must end in reverse order and
// on the thread that began them, or the pointer would name the wrong or a dead object.
ScopedTypefaces::ScopedTypefaces (juce::Typeface::Ptr regularFace, juce::Typeface::Ptr boldFace) :
    regular (std::move (regularFace)),
    bold (std::move (boldFace)),
    previous (currentTypefaces)
{
    currentTypefaces = this;
}

ScopedTypefaces::~ScopedTypefaces()
{
    currentTypefaces = previous;
}

juce::Font sansFont (float height, bool bold)
{
    // Text drawn without faces of its own would hang on whichever fonts the machine has.
    jassert (currentTypefaces != nullptr);

    // Where jassert is compiled out, text still gets drawn, in the machine's default sans-serif
    // font.
    if (currentTypefaces == nullptr)
        return { juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain };

    return juce::Font (bold ? currentTypefaces->bold : currentTypefaces->regular).withHeight (height);
}

static void fillGrainLine (juce::Graphics& g, juce::Random& random, int x, int y, int width, float strength)
{
    // A value from -1 to 1: the sign chooses white or black, and the size times the strength gives
    // the opacity. At strength 0.035, -0.5 becomes black at 1.75%.
    const auto shade = random.nextFloat() * 2.0f - 1.0f;
    g.setColour ((shade > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (shade) * strength));
    g.fillRect (x, y, width, 1);
}

// The pixels depend on the seed, the area and the order of the random calls; reordering or adding
// a call changes the grain of the finished pictures.
void fillBrushedMetal (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour base, juce::int64 seed)
{
    juce::Random random (seed);

    g.setColour (base);
    g.fillRect (area);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        fillGrainLine (g, random, area.getX(), y, area.getWidth(), 0.035f);

    // Short streaks give the grain its brushed, not striped, character.
    const auto streaks = area.getWidth() * area.getHeight() / 40;

    // One streak for each 40 pixels of area: a face of 220 by 52 gets 286.
    for (int i = 0; i < streaks; ++i)
    {
        // Lengths run from 8 to 77 pixels.
        const auto length = 8 + random.nextInt (70);
        // nextInt needs a positive range, hence the minimum of 1. In an area narrower than the
        // streak, it starts at or near the left edge and runs past the right one unless the caller
        // clips.
        const auto x = area.getX() + random.nextInt (juce::jmax (1, area.getWidth() - length));
        const auto y = area.getY() + random.nextInt (area.getHeight());
        fillGrainLine (g, random, x, y, length, 0.05f);
    }
}

void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // The dark copy, one pixel right and down, has to lie under the coloured one. Both use the
    // same fitting, a single line squeezed to no less than 70%, so they stay aligned.
    g.drawFittedText (text, area.translated (1.0f, 1.0f).toNearestInt(), justification, 1, 0.7f);
    g.setColour (colour);
    g.drawFittedText (text, area.toNearestInt(), justification, 1, 0.7f);
}

juce::Path textPathFittedTo (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    // Stretches the letters' own bounds to the box in both directions, so the font's height
    // affects their shape but not the final size, and the proportions may change.
    path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                             .getTransformToFit (path.getBounds(), box));
    return path;
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, cornerSize);

    juce::Path pocket;
    pocket.addRoundedRectangle (area, cornerSize);
    // The shade under the upper edge fades out over 8 pixels, or over half the height in a shallow
    // recess: 5 pixels in one 10 high.
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.55f), area.getX(), area.getY(),
                         juce::Colours::transparentBlack, area.getX(), area.getY() + juce::jmin (8.0f, area.getHeight() * 0.5f),
                         false });
    g.fillPath (pocket);

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    // Light caught by the lower lip, on the row just below the area, so it paints outside the
    // rectangle given.
    g.drawHorizontalLine (juce::roundToInt (area.getBottom()), area.getX() + cornerSize, area.getRight() - cornerSize);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

void drawRaisedPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill)
{
    // Lighter at the top and darker at the bottom, the reverse of a recess, which makes the plate
    // seem to stand out.
    g.setGradientFill ({ fill.brighter (0.12f), area.getX(), area.getY(),
                         fill.darker (0.2f), area.getX(), area.getBottom(), false });
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // One row down, so that the dark outline drawn next does not cover it.
    g.drawHorizontalLine (juce::roundToInt (area.getY() + 1.0f), area.getX() + cornerSize, area.getRight() - cornerSize);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    g.setGradientFill ({ juce::Colour (0xffb8bcc2), head.getX(), head.getY(),
                         juce::Colour (0xff3a3d42), head.getRight(), head.getBottom(), false });
    g.fillEllipse (head);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (head, 1.0f);

    // The slot rises from lower left to upper right, at the same tilt on each screw.
    const auto slot = juce::Line<float> (centre.translated (-radius * 0.6f, radius * 0.35f),
                                         centre.translated (radius * 0.6f, -radius * 0.35f));
    g.setColour (juce::Colour (0xff202226));
    g.drawLine (slot, 1.4f);
}

void drawQuorMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The ring is 80% of the shorter side across and sits slightly up and to the left, making room
    // for the tail. The tail's rounded end reaches about 1.23 radii from the middle, or 49% of the
    // side, so the mark stays inside its area.
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.4f;
    const auto centre = area.getCentre().translated (-radius * 0.1f, -radius * 0.1f);
    const auto stroke = radius * 0.26f;

    g.setColour (colour);
    g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre), stroke);

    // The cone in the middle makes the Q read as a loudspeaker too.
    g.fillEllipse (juce::Rectangle<float> (radius * 0.7f, radius * 0.7f).withCentre (centre));

    juce::Path tail;
    tail.startNewSubPath (centre.translated (radius * 0.45f, radius * 0.45f));
    tail.lineTo (centre.translated (radius * 1.2f, radius * 1.2f));
    g.strokePath (tail, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

static juce::Font spacedFont (float height, bool bold, float spacing)
{
    // The extra spacing is a proportion of the font's height, so it scales with the logo.
    return sansFont (height, bold).withExtraKerningFactor (spacing);
}

void drawStackedLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // Each removal shrinks what is left, so the order sets the layout: at a height of 100, the
    // mark takes 50, the name 28 and the second line the remaining 22.
    auto rest = area;
    drawQuorMark (g, rest.removeFromTop (area.getHeight() * 0.5f), colour);
    drawEngravedText (g, "QUOR", rest.removeFromTop (area.getHeight() * 0.28f),
                      spacedFont (area.getHeight() * 0.25f, true, 0.12f), colour, juce::Justification::centred);
    drawEngravedText (g, "SOUND SYSTEMS", rest, spacedFont (rest.getHeight() * 0.78f, false, 0.1f),
                      colour.withMultipliedAlpha (0.8f), juce::Justification::centred);
}

void drawWideLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    auto rest = area;
    drawQuorMark (g, rest.removeFromLeft (area.getHeight()), colour);
    rest.removeFromLeft (area.getHeight() * 0.15f);

    // Aligned to the bottom here and to the top below, so the two lines close up against their
    // shared edge.
    drawEngravedText (g, "QUOR", rest.removeFromTop (area.getHeight() * 0.58f),
                      spacedFont (area.getHeight() * 0.55f, true, 0.12f), colour, juce::Justification::bottomLeft);
    drawEngravedText (g, "SOUND SYSTEMS", rest, spacedFont (area.getHeight() * 0.3f, false, 0.12f),
                      colour.withMultipliedAlpha (0.8f), juce::Justification::topLeft);
}
} // namespace ArtworkKit
