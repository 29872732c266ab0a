#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a fader as nothing but its knob bitmap over the panel background.

    One object serves every fader of the panel, so `currentThumb` is the knob of all faders that
    are not hovered or pressed; the fader groups rescale the knobs and pick the current one.
*/
class QuorSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** Half the current knob's height, so the knob's middle row sits on the value position and
        the knob never leaves the fader. */
    int getSliderThumbRadius (juce::Slider& slider) override;

    juce::Image highlightThumb;
    juce::Image currentThumb;
    juce::Image normalThumb;
    juce::Image highlightThumbSource;
    juce::Image currentThumbSource;
    juce::Image normalThumbSource;
    int thumbWidth = 0, thumbHeight = 0;
    bool markHighlightCentre = true;
};
