#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decoding of embedded pictures ahead of their use, so that it runs alongside the rest of a start.

    A picture whose decoding has been started is handed to the first caller of getDecodedPicture once
    it is ready; every other call decodes through JUCE's image cache, as ImageCache::getFromMemory does.
    A picture already in that cache starts no decoding.
*/
void startDecodingPicture (const void* data, int size);

juce::Image getDecodedPicture (const void* data, int size);
