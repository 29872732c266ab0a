/*
 * Compares pixels by exact ARGB value over the first image's size; sameImages checks the bounds
 * first, so differing sizes never reach the count.
 */
#include "PixelDifference.h"

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getPixelARGB().getNativeARGB() != b.getPixelAt (x, y).getPixelARGB().getNativeARGB())
                ++count;

    return count;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && countDifferentPixels (a, b) == 0;
}
