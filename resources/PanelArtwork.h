#pragma once

#include <juce_graphics/juce_graphics.h>

// The two full-size panel backgrounds. Buttons and meters cut their pictures out of them, so
// both share one layout and the lit twin differs only where a control lights up.
namespace PanelArtwork
{
constexpr int width = 748;
constexpr int height = 584;

juce::Image drawUnlit();

// A copy of the unlit background with every key and the first meter lit.
juce::Image drawLit (const juce::Image& unlit);
} // namespace PanelArtwork
