#pragma once

#include <juce_core/juce_core.h>

/** The scale the desktop asks windows to be drawn at, from 1 to 2 and fractional: GDK_SCALE
    where it is set, else the X resources' Xft.dpi over 96, else 1. */
double findDesktopScale (const juce::String& gdkScale, const juce::String& xResources);

/** The X resources of the display JUCE is connected to (the root window's RESOURCE_MANAGER, as
    xrdb leaves them); empty when there are none. */
juce::String readXResources();

/** Sets JUCE's global scale so that windows come out at the desktop's scale. JUCE applies a
    factor of its own only under a window manager, and then a whole number from the desktop's
    settings or the screen's dpi; the global scale makes up only the rest, never stacking on it. */
void applyDesktopScale();
