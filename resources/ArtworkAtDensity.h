#pragma once

#include <juce_graphics/juce_graphics.h>

/** The panel's artwork drawn in the running panel at a size in screen pixels, for a screen that
    shows it at another density than the embedded pictures were drawn for: every line and letter
    drawn at that size by the artwork's own code, in the typefaces the embedded pictures were
    drawn in, rather than the embedded pictures stretched. */
namespace ArtworkAtDensity
{
/** Whether a picture shown at this size in screen pixels, on a screen of that density, is drawn
    at that size. At a density of 1 the embedded pictures are shown at their own size or smaller,
    never stretched, since no window is larger than the artwork; and at their own size they are
    what a drawing there gives. */
bool drawsAt (double density, juce::Point<int> size, juce::Point<int> ownSize);

/** The two panel backgrounds at one size: unlit, and lit where a control lights up. */
struct PanelPictures
{
    juce::Image unlit, lit;
};

PanelPictures drawPanel (juce::Point<int> size);

juce::Image drawKnob (bool highlighted, juce::Point<int> size);
} // namespace ArtworkAtDensity
