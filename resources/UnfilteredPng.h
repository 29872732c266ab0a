#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes the image as a PNG whose rows are stored unfiltered, at zlib's best compression.

    JUCE's writer lets libpng choose a filter for each row, mostly Paeth, whose undoing takes most of
    the decoding's time; the artwork's flat areas compress better unfiltered, so the files come out
    smaller and decode about four times as fast, pixel for pixel the same picture. An image with an
    alpha channel is written unpremultiplied, as JUCE's reader expects.
*/
bool writeUnfilteredPng (const juce::Image& image, juce::OutputStream& out);
