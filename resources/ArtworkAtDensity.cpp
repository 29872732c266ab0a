/*
 * Decides when a picture has to be drawn for the screen's density, and draws the panel or knob at
 * that pixel size through the artwork code.
 */
#include "resources/ArtworkAtDensity.h"

#include "resources/ArtworkKit.h"
#include "resources/KnobArtwork.h"
#include "resources/PanelArtwork.h"
#include "resources/QuorBinaryData.h"

namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    // The stream reads the embedded bytes in place, and the typeface is loaded in full before the
    // stream ends.
    juce::MemoryInputStream in (data, (size_t) size, false);
    return new juce::CustomTypeface (in);
}
} // namespace

namespace ArtworkAtDensity
{
bool drawsAt (double density, juce::Point<int> size, juce::Point<int> ownSize)
{
    // At density 2, a picture whose size equals its own size still gives false.
    return ! juce::approximatelyEqual (density, 1.0) && size != ownSize;
}

PanelPictures drawPanel (juce::Point<int> size)
{
    // Faces of their own for each drawing: it runs on a thread that no other text is drawn on.
    const ArtworkKit::ScopedTypefaces typefaces (loadTypeface (QUORBIN::panel_typeface, QUORBIN::panel_typefaceSize),
                                                 loadTypeface (QUORBIN::panel_typeface_bold, QUORBIN::panel_typeface_boldSize));
    // The lit picture is made from the unlit one, so both must exist before either is moved out.
    auto unlit = PanelArtwork::drawUnlit (size);
    auto lit = PanelArtwork::drawLit (unlit);
    return { std::move (unlit), std::move (lit) };
}

juce::Image drawKnob (bool highlighted, juce::Point<int> size)
{
    return highlighted ? KnobArtwork::drawHighlighted (size) : KnobArtwork::drawNormal (size);
}
} // namespace ArtworkAtDensity
