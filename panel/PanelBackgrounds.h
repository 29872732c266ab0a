#pragma once

#include "resources/ArtworkAtDensity.h"

#include <juce_graphics/juce_graphics.h>

/** The two embedded panel backgrounds, decoded once and cached by JUCE's image cache. Decoding
    starts early for what a first start shows, the half-size pair and the meters' strips, and for
    the full-size pair only where asked, since a first start need not decode it at all. */
void startDecodingBackgrounds();
void startDecodingFullSizeBackgrounds();
juce::Image getUnlitBackground();
juce::Image getLitBackground();

/** The backgrounds embedded at this size in pixels, the artwork's own or a first start's half
    size, so that they need no rescale there; null images at any other size. */
ArtworkAtDensity::PanelPictures getBackgroundsEmbeddedAt (juce::Point<int> pixels);

/** The first meter's strips of the two backgrounds at their own size, embedded on their own. */
ArtworkAtDensity::PanelPictures getMeterStrips();

/** The embedded image rescaled with high quality; a null image when the size is empty. */
juce::Image rescaleBackground (const juce::Image& source, int width, int height);
