#pragma once

#include <juce_graphics/juce_graphics.h>

// The About window's pictures: its background and the CLOSE button the real button lies over.
namespace AboutArtwork
{
constexpr int width = 531;
constexpr int height = 212;
constexpr int closeWidth = 48;
constexpr int closeHeight = 17;

// The outlined look marks the button under the mouse. The format is a parameter because
// that look is stored with an alpha channel while the normal one is not.
juce::Image drawCloseButton (juce::Image::PixelFormat format, bool outlined);

juce::Image drawBackground();
} // namespace AboutArtwork
