#pragma once

#include <juce_graphics/juce_graphics.h>

// The two full-size panel backgrounds. Buttons and meters cut their pictures out of them, so
// both share one layout and the lit twin differs only where a control lights up.
namespace PanelArtwork
{
constexpr int width = 748;
constexpr int height = 584;

// A first start shows the panel at half its size: both backgrounds are embedded at that size too,
// rescaled as the panel rescales them, so that the first frame waits for no rescale.
constexpr int halfWidth = width / 2;
constexpr int halfHeight = height / 2;

// Where the first meter stands in the artwork: every meter shows its strips, unlit and lit, which
// are embedded on their own too, so that a panel shown at another size needs no full-size picture.
inline const juce::Rectangle<int> firstMeterStrip { 39, 100, 18, 292 };

// Drawn at a size of its own in pixels, as a screen that shows the panel larger or smaller needs
// it: every line and letter at that size, not a picture of another size stretched.
juce::Image drawUnlit (juce::Point<int> size = { width, height });

// A copy of the unlit background, at its size, with every key and the first meter lit.
juce::Image drawLit (const juce::Image& unlit);
} // namespace PanelArtwork
