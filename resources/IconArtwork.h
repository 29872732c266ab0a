#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's icon for the desktop's menus and launchers: the maker's mark on a plate of
// the panel's brushed metal, transparent around the plate.
namespace IconArtwork
{
juce::Image draw (int size);
} // namespace IconArtwork
