#include "controls/SliderLookAndFeel.h"

namespace
{
bool isHighlighted (juce::Slider& slider)
{
    return slider.isEnabled() && (slider.isMouseOverOrDragging() || slider.isMouseButtonDown());
}
} // namespace

void QuorSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float minSliderPos, float maxSliderPos,
                                              juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // No track and no fill: the panel background shows the fader's slot.
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void QuorSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                                   juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearHorizontal)
        return;

    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto top = (int) (sliderPos - (float) (currentThumb.getHeight() / 2));
    const auto& knob = isHighlighted (slider) ? highlightThumb : currentThumb;

    if (knob.isValid() && ! g.isClipEmpty())
        g.drawImageAt (knob, x, top);
}

int QuorSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return currentThumb.getHeight() / 2;
}
