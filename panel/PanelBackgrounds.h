#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two embedded panel backgrounds, decoded once and cached by JUCE's image cache. */
void startDecodingBackgrounds();
juce::Image getUnlitBackground();
juce::Image getLitBackground();

/** The embedded image rescaled with high quality; a null image when the size is empty. */
juce::Image rescaleBackground (const juce::Image& source, int width, int height);
