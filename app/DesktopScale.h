#pragma once

#include <juce_core/juce_core.h>

/** What a desktop says about the scale it draws at, as a program finds it at one moment. */
struct DesktopSettings
{
    /** The GDK_SCALE variable, empty where it is not set. */
    juce::String gdkScale;

    /** The X resources of the display (the root window's RESOURCE_MANAGER, as xrdb leaves them). */
    juce::String xResources;

    /** XSETTINGS' Gdk/WindowScalingFactor, 0 where no settings daemon publishes it. */
    int windowScalingFactor = 0;

    /** XSETTINGS' Xft/DPI, in 1024ths of a dot per inch; 0 where it is not published. */
    int xftDpi1024 = 0;
};

/** The scale the desktop asks windows to be drawn at, from 1 to 2 and fractional: GDK_SCALE
    where it is set, else the larger of XSETTINGS' window scaling factor and the font dpi over
    96 (the X resources' Xft.dpi, else XSETTINGS' Xft/DPI), else 1. */
double findDesktopScale (const DesktopSettings& settings);

/** Sets JUCE's global scale so that windows come out at the desktop's scale. JUCE applies a
    factor of its own only under a window manager, and then a whole number from the desktop's
    settings or the screen's dpi; the global scale makes up only the rest, never stacking on it.
    Returns whether the global scale changed. */
bool applyDesktopScale (double wantedScale);
