#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Screen pixels per unit of the component's layout: the desktop's scale on top of the one the
    window system applies. 1 until the component is on the screen. */
double pixelDensityOf (const juce::Component& component);

/** Lays the component and everything in it out again where they stand, so that the pictures
    each made for the screen's density are made anew after the desktop's scale changed. */
void redrawAtPixelDensity (juce::Component& component);

/** The area of a picture drawn at that density that shows this area of the layout. */
juce::Rectangle<int> pixelAreaOf (juce::Rectangle<int> layoutArea, double density);

/** Where to draw a picture made for the screen, of that size in screen pixels, so that it lands
    on whole screen pixels, 1:1: near the position in the component's layout, moved by less than
    a pixel to the nearest pixel's edge. At a density such as 1.5 a whole unit of the layout can
    start half a pixel in, and a picture drawn there is resampled into a blur. */
juce::Rectangle<float> onWholeScreenPixels (const juce::Component& component, juce::Point<int> position,
                                            juce::Point<int> pictureSize, double density);
