#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the panel's menu strip: a light grey bar with black, centred menu names. */
class PopupMenuLookandFeel final : public juce::LookAndFeel_V4
{
public:
    void drawMenuBarBackground (juce::Graphics& g, int width, int height,
                                bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;

    int getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;

    void drawMenuBarItem (juce::Graphics& g, int width, int height,
                          int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent& menuBar) override;
};
