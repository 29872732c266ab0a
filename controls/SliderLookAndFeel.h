#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a fader as nothing but its knob bitmap over the panel background.

    One object serves every fader of the panel; the fader groups rescale its knobs. A fader shows
    the highlighted knob while it is hovered or pressed and while its pair is linked, which each
    fader carries itself, so that every pair shows its own link state.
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

    /** Half the knob's height, so the knob's middle row sits on the value position and the knob
        never leaves the fader. */
    int getSliderThumbRadius (juce::Slider& slider) override;

    /** Whether the fader shows the highlighted knob when it is not hovered: its pair is linked. */
    static void setShowsLinkedKnob (juce::Slider& fader, bool linked);
    static bool showsLinkedKnob (const juce::Slider& fader);

    /** The knob's size in the layout's units. */
    juce::Rectangle<int> getKnobSize() const;

    juce::Image highlightThumb;
    juce::Image normalThumb;
    juce::Image highlightThumbSource;
    juce::Image normalThumbSource;
    int thumbWidth = 0, thumbHeight = 0;
    // Screen pixels per unit of the layout that the knobs were rescaled for.
    double knobDensity = 1.0;
    bool markHighlightCentre = true;
};
