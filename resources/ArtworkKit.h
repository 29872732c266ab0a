#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing pieces shared by the panel, the About picture and the buttons, so that the maker's
// marks and the hardware finishes look the same wherever they appear.
namespace ArtworkKit
{
/** The typefaces the artwork's text is set in while this object lives, on the thread that made it.
    The build's generator and the panel drawing at another density set the same faces, made from
    the same font files, so that the text comes out alike wherever the artwork is drawn. */
class ScopedTypefaces final
{
public:
    ScopedTypefaces (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold);
    ~ScopedTypefaces();

    juce::Typeface::Ptr regular, bold;

private:
    const ScopedTypefaces* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedTypefaces)
};

// The face of the innermost ScopedTypefaces on this thread at that height.
juce::Font sansFont (float height, bool bold);

// Fine horizontal grain over a flat anodised fill. The noise has a fixed seed: the artwork
// must come out byte-identical on every build.
void fillBrushedMetal (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour base, juce::int64 seed);

// Light lettering with a dark shadow one pixel down-right, as if cut into the metal.
void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, juce::Justification justification);

// Text as a path stretched to fill the box exactly, for lettering with a fixed footprint.
juce::Path textPathFittedTo (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box);

// A pocket milled into the surface: darker fill, shadow along the top-left, catch light bottom-right.
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill);

// A raised plate: fill, light top edge and dark outline.
void drawRaisedPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill);

void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius);

// The maker's mark: a ring broken by a tail, the Q of QUOR.
void drawQuorMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Mark above the name and the words SOUND SYSTEMS, stacked to fit a narrow area.
void drawStackedLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Mark left of QUOR SOUND SYSTEMS, for a wide, low area.
void drawWideLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
} // namespace ArtworkKit
