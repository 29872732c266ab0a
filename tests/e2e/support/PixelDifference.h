#pragma once

#include <juce_graphics/juce_graphics.h>

/** How many pixels two images of one size differ in at all. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

/** Whether two images have one size and every pixel alike. */
bool sameImages (const juce::Image& a, const juce::Image& b);
