/*
 * Draws a plain menu strip and sizes each item to its text; hover and open states are ignored
 * throughout.
 */
#include "controls/PopupMenuLookAndFeel.h"

void PopupMenuLookandFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height,
                                                  bool, juce::MenuBarComponent&)
{
    g.setColour (juce::Colours::lightgrey);
    g.fillRect (0, 0, width, height);
}

int PopupMenuLookandFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex,
                                               const juce::String& itemText)
{
    const auto font = getMenuBarFont (menuBar, itemIndex, itemText);
    // Rounding up keeps a fractional width from being cut, and as the text is centred, the 20
    // extra leaves about 10 on each side: 41.3 gives 62.
    return (int) std::ceil (font.getStringWidthFloat (itemText)) + 20;
}

void PopupMenuLookandFeel::drawMenuBarItem (juce::Graphics& g, int width, int height,
                                            int, const juce::String& itemText,
                                            bool, bool, bool, juce::MenuBarComponent&)
{
    // Hovered and open items look like the others: the strip stays plain.
    g.setColour (juce::Colours::black);
    // The final false turns off ellipses, so a name too wide for its item is not shortened with
    // dots.
    g.drawText (itemText, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                juce::Justification::centred, false);
}
