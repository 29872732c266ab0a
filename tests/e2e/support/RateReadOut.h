#pragma once

#include "WindowProbe.h"
#include "resources/PanelTypeface.h"

/** The sample-rate read-out of a full-size panel, as the screen shows it and as the panel draws
    a text there. */
class RateReadOut final
{
public:
    /** The read-out of the panel whose full-size artwork has its top left corner there. */
    RateReadOut (const WindowProbe& windows, juce::Point<int> artworkOnScreen);

    /** The read-out as the panel draws it over its artwork, with its text in the given face. */
    static juce::Image draw (const juce::String& text, juce::Typeface::Ptr face = loadPanelTypeface());

    /** What the screen shows there now. */
    juce::Image shown() const;

    /** Waits until the screen shows that picture but for a few pixels (the text's last rounding). */
    bool waitFor (const juce::Image& expected, int timeoutMs) const;

    /** Its place in the artwork of a full-size panel. */
    static inline const juce::Rectangle<int> bounds { 150, 511, 221, 38 };

private:
    const WindowProbe& windows;
    juce::Point<int> artworkOnScreen;
};
