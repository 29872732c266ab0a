#pragma once

#include <juce_graphics/juce_graphics.h>

// The fader knob caps. Row 16 carries the groove that marks the fader's value, because the
// fader look-and-feel centres the knob's middle row on the value position.
namespace KnobArtwork
{
constexpr int width = 22;
constexpr int height = 33;

// At a size of its own in pixels, drawn there rather than stretched.
juce::Image drawNormal (juce::Point<int> size = { width, height });

// The same cap, darker and tinted rose, shown while a pair is linked.
juce::Image drawHighlighted (juce::Point<int> size = { width, height });
} // namespace KnobArtwork
