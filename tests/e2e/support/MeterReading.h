#pragma once

#include <juce_graphics/juce_graphics.h>

/** How high the meter of an output (1 to 8) is lit in a shot of the full-size panel's window:
    the share of the meter's rows that look more like the lit artwork than the unlit one, 0 when
    none does. Only the first meter is lit in the artwork, and every meter shows that one's
    strips, so each is held against those. Rows that the two strips draw alike, the gaps between
    the segments, count for neither. */
double litShareOfMeter (const juce::Image& windowShot, int channel);
