#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the window manager is told about a window beyond what JUCE tells it. */
namespace windowmanager
{
/** The window's smallest and largest size, as the manager reads them (its size hints). */
void setSizeLimits (juce::ComponentPeer& peer, juce::Point<int> minimum, juce::Point<int> maximum);

/** Asks the manager to keep the window above the others, or no longer, as a desktop's own
    "always on top" does; the window itself stays as it is. */
void setKeptAbove (juce::ComponentPeer& peer, bool above);
} // namespace windowmanager
