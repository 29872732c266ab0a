/*
 * Converts between layout units and screen pixels, so that pictures can be made and placed without
 * being resampled.
 */
#include "controls/PixelDensity.h"

double pixelDensityOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? component.getDesktopScaleFactor() * peer->getPlatformScaleFactor() : 1.0;
}

juce::Rectangle<int> pixelAreaOf (juce::Rectangle<int> layoutArea, double density)
{
    return (layoutArea.toDouble() * density).toNearestInt();
}

void redrawAtPixelDensity (juce::Component& component)
{
    // Called directly, since setting unchanged bounds would not trigger it; the parent goes first,
    // then its children.
    component.resized();

    for (auto* child : component.getChildren())
        redrawAtPixelDensity (*child);

    component.repaint();
}

juce::Rectangle<float> onWholeScreenPixels (const juce::Component& component, juce::Point<int> position,
                                            juce::Point<int> pictureSize, double density)
{
    // The window's own corner is on a whole pixel: the place is rounded relative to it.
    const auto inWindow = component.getTopLevelComponent()->getLocalPoint (&component, position.toFloat()).toDouble();
    // At density 1.5, a window position of 1 is pixel 1.5, rounded to 2; back in layout units that
    // is 1.333, a shift of 0.333.
    const auto onPixel = (inWindow * density).roundToInt().toDouble() / density;
    const auto shift = onPixel - inWindow;
    return { (float) (position.x + shift.x), (float) (position.y + shift.y),
             (float) (pictureSize.x / density), (float) (pictureSize.y / density) };
}
