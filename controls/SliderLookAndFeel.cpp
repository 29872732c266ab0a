/*
 * Paints a vertical fader as a single knob image, choosing the highlighted one from the pointer's
 * state or from a link flag kept in the slider's own properties. The knob images and their density
 * are set from outside; the drawn position, the thumb radius and the reported size all derive from
 * the normal image, so both images need the same dimensions.
 */
#include "controls/SliderLookAndFeel.h"

#include "controls/PixelDensity.h"

namespace
{
bool isHighlighted (juce::Slider& slider)
{
    // A disabled fader does not light up under the pointer, though its link flag still highlights
    // it.
    return slider.isEnabled() && (slider.isMouseOverOrDragging() || slider.isMouseButtonDown());
}

const juce::Identifier& linkedKnobProperty()
{
    static const juce::Identifier name ("quorLinkedKnob");
    return name;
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

    // The halving is in whole units, as in getSliderThumbRadius: a knob 31 high at position 100
    // starts at 85, with 15 units above the value's row. The two must stay alike, or the knob
    // would overshoot the ends of its travel.
    const auto size = getKnobSize();
    const auto top = (int) (sliderPos - (float) (size.getHeight() / 2));
    const auto& knob = isHighlighted (slider) || showsLinkedKnob (slider) ? highlightThumb : normalThumb;

    // The knobs hold knobDensity screen pixels to a unit of the layout: each is drawn 1:1 on the screen.
    if (knob.isValid() && ! g.isClipEmpty())
        g.drawImage (knob, onWholeScreenPixels (slider, { x, top }, knob.getBounds().getBottomRight(), knobDensity));
}

int QuorSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return getKnobSize().getHeight() / 2;
}

juce::Rectangle<int> QuorSliderLookAndFeel::getKnobSize() const
{
    // The images are in screen pixels: 40 by 60 at a density of 2 is 20 by 30 units.
    return { juce::roundToInt (normalThumb.getWidth() / knobDensity), juce::roundToInt (normalThumb.getHeight() / knobDensity) };
}

void QuorSliderLookAndFeel::setShowsLinkedKnob (juce::Slider& fader, bool linked)
{
    fader.getProperties().set (linkedKnobProperty(), linked);
    // Changing a property does not redraw a component by itself.
    fader.repaint();
}

bool QuorSliderLookAndFeel::showsLinkedKnob (const juce::Slider& fader)
{
    // A fader whose flag was never set yields an empty var, which reads as false.
    return fader.getProperties()[linkedKnobProperty()];
}
