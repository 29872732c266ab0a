#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes an opaque 8-bit RGB PNG (no palette, no transparency, not interlaced) straight into
    the rows of a JUCE RGB image: the same picture as JUCE's loader makes, without its
    four-byte copy of every row and the pass that converts it, which took as long again as the
    decoding itself.

    Any other PNG, and data that is no PNG or is cut short, gives a null image: JUCE's loader
    takes those.
*/
juce::Image decodeRgbPng (const void* data, size_t size);
