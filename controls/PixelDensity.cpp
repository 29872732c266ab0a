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
    component.resized();

    for (auto* child : component.getChildren())
        redrawAtPixelDensity (*child);

    component.repaint();
}
