/*
 * Draws the sample-rate read-out as the panel should show it, with the panel's own label look over
 * the unlit artwork, and waits until the screen matches, allowing up to nine differing pixels.
 */
#include "RateReadOut.h"

#include "PixelDifference.h"
#include "controls/QuorLabel.h"
#include "panel/PanelBackgrounds.h"

RateReadOut::RateReadOut (const WindowProbe& windowsToUse, juce::Point<int> artworkTopLeft) :
    windows (windowsToUse),
    artworkOnScreen (artworkTopLeft)
{
}

juce::Image RateReadOut::draw (const juce::String& text, juce::Typeface::Ptr face)
{
    // A clipped image shares its pixels with its source, so without the copy the text would be
    // painted into the background itself.
    auto image = getUnlitBackground().getClippedImage (bounds).createCopy();

    QuorSamplerateLabelLookAndFeel look;
    juce::Label label ("currentSampleRate", text);
    label.setLookAndFeel (&look);
    label.setSize (bounds.getWidth(), bounds.getHeight());

    // This default is global, so usePanelTypeface has to run before returning.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (face);
    juce::Graphics g (image);
    label.paintEntireComponent (g, false);
    label.setLookAndFeel (nullptr);
    usePanelTypeface();
    return image;
}

juce::Image RateReadOut::shown() const
{
    return windows.capture (bounds + artworkOnScreen);
}

bool RateReadOut::waitFor (const juce::Image& expected, int timeoutMs) const
{
    return windows.waitFor ([&]
                            { return countDifferentPixels (shown(), expected) < 10; },
                            timeoutMs);
}
