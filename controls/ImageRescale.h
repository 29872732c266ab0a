#pragma once

#include <juce_graphics/juce_graphics.h>

/** The image drawn at a new size with high-quality resampling, as Image::rescaled does, but into
    a cleared image: Image::rescaled leaves the pixels that the scaled picture covers only partly
    (the last row and column of an opaque image) blended with uninitialised memory.

    The same size hands back the image itself; an invalid image or an empty size gives a null image.
*/
juce::Image rescaleCleanly (const juce::Image& source, int width, int height);
