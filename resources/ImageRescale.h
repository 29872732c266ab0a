#pragma once

#include <juce_graphics/juce_graphics.h>

/** The image drawn at a new size with high-quality resampling, as Image::rescaled does, but into
    a cleared image: Image::rescaled leaves the pixels that the scaled picture covers only partly
    (the last row and column of an opaque image) blended with uninitialised memory.

    The same size hands back the image itself; an invalid image or an empty size gives a null image.
*/
juce::Image rescaleCleanly (const juce::Image& source, int width, int height);

/** The same rescale drawn as this many horizontal bands side by side, each on a thread of its own
    but the first; rescaleCleanly takes it for large pictures, with a band per usable processor.
    The source must be valid, the size not empty, and bands from 1 to the height. */
juce::Image rescaleInBands (const juce::Image& source, int width, int height, int bands);

/** One area of the image rescaled as rescaleCleanly does, drawn on its own: the area is in the
    rescaled image's coordinates. An invalid image or an empty size or area gives a null image. */
juce::Image rescaleArea (const juce::Image& source, int width, int height, juce::Rectangle<int> area);
