#include "controls/SliderStereoGroup.h"

#include "controls/PixelDensity.h"
#include "resources/ArtworkAtDensity.h"
#include "resources/ImageRescale.h"

namespace
{
// Scales the far and the near edge and rounds their difference once, so neighbouring controls
// never drift apart by rounding.
int scaledLength (int start, int length, double scale)
{
    return juce::roundToInt ((length + start) * scale - start * scale);
}
} // namespace

SliderStereoGroup::SliderStereoGroup (const juce::String& name)
{
    setName (name);
    leftSlider.setName ("Left");
    rightSlider.setName ("Right");

    for (auto* slider : { &leftSlider, &rightSlider })
    {
        slider->addListener (this);
        addAndMakeVisible (slider);
        slider->setScrollWheelEnabled (true);
        slider->setSliderSnapsToMousePosition (false);
    }

    pointerTicker->add (*this);
}

SliderStereoGroup::~SliderStereoGroup()
{
    pointerTicker->remove (*this);
    leftSlider.setLookAndFeel (nullptr);
    rightSlider.setLookAndFeel (nullptr);
}

void SliderStereoGroup::configSliders (QuorSliderLookAndFeel& look, juce::Colour background, juce::Colour track)
{
    for (auto* slider : { &leftSlider, &rightSlider })
    {
        slider->setColour (juce::Slider::backgroundColourId, background);
        slider->setColour (juce::Slider::trackColourId, track);
        slider->setSliderStyle (juce::Slider::LinearVertical);
        slider->setNormalisableRange ({ minimumDecibels, maximumDecibels, stepDecibels });
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
        slider->setValue (0.0, juce::dontSendNotification);
        slider->setLookAndFeel (&look);
    }

    rememberValues();
    doubleClickValue = 0.0;
    sliderLook = &look;
}

void SliderStereoGroup::setLevels (double left, double right)
{
    // Sent first: delivery is asynchronous, so the listener still reads the new values.
    announceIfChanged (leftSlider, left);
    announceIfChanged (rightSlider, right);

    leftValue = left;
    rightValue = right;
    leftSlider.setValue (left, juce::dontSendNotification);
    rightSlider.setValue (right, juce::dontSendNotification);
}

juce::Rectangle<int> SliderStereoGroup::getNewPos (double scaleX, double scaleY)
{
    const auto height = scaledLength (leftBase.y, leftBase.height, scaleY);

    if (height != 0)
    {
        const auto y = juce::roundToInt (leftBase.y * scaleY);
        const auto width = scaledLength (leftBase.x, leftBase.width, scaleX);
        leftBounds = { juce::roundToInt (leftBase.x * scaleX), y, height, width };
        rightBounds = { juce::roundToInt (rightBase.x * scaleX), y, height, width };
        rescaleKnobs (scaleX, scaleY);

        // The knob's size sets how far each fader's knob travels: both lay themselves out again.
        leftSlider.lookAndFeelChanged();
        rightSlider.lookAndFeelChanged();
    }

    return { juce::roundToInt (baseBounds.x * scaleX),
             juce::roundToInt (baseBounds.y * scaleY) + baseBounds.yOffset,
             scaledLength (baseBounds.x, baseBounds.width, scaleX),
             scaledLength (baseBounds.y, baseBounds.height, scaleY) };
}

void SliderStereoGroup::moveLinkedSliders (int direction)
{
    const auto shift = direction < 0 ? shiftAmount : (direction > 0 ? -shiftAmount : 0.0);
    shiftBoth (leftSlider.getValue(), rightSlider.getValue(), shift);
}

void SliderStereoGroup::switchLookAndFeel()
{
    const auto linked = isLinked();

    if (linked == highlightShown)
        return;

    highlightShown = linked;

    // On the faders themselves: the look-and-feel is shared by every pair.
    QuorSliderLookAndFeel::setShowsLinkedKnob (leftSlider, linked);
    QuorSliderLookAndFeel::setShowsLinkedKnob (rightSlider, linked);
}

void SliderStereoGroup::mouseMove (const juce::MouseEvent& e)
{
    updateGapHover (e.getPosition());
}

void SliderStereoGroup::mouseDown (const juce::MouseEvent& e)
{
    updateGapHover (e.getPosition());
    leftAtPress = leftSlider.getValue();
    rightAtPress = rightSlider.getValue();
}

void SliderStereoGroup::mouseDrag (const juce::MouseEvent& e)
{
    if (! isLinked())
        return;

    // Measured from the press, as on a fader: the pair follows the pointer and returns with it.
    const auto travelUp = e.mouseDownPosition.y - e.position.y;
    const auto range = leftSlider.getMaximum() - leftSlider.getMinimum();
    shiftBoth (leftAtPress, rightAtPress, travelUp * range / leftSlider.getMouseDragSensitivity());
}

void SliderStereoGroup::mouseDoubleClick (const juce::MouseEvent&)
{
    leftSlider.setValue (doubleClickValue, juce::dontSendNotification);
    rightSlider.setValue (doubleClickValue, juce::dontSendNotification);
    rememberValues();
    sendActionMessage (messageName);
}

void SliderStereoGroup::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! isLinked())
        return;

    // A fader moves 15 % of its range per unit of wheel turn, and at least one step.
    const auto turn = wheel.deltaY * (wheel.isReversed ? -1.0 : 1.0);
    const auto range = leftSlider.getMaximum() - leftSlider.getMinimum();
    const auto shift = juce::jmax (leftSlider.getInterval(), std::abs (turn) * 0.15 * range);
    shiftBoth (leftSlider.getValue(), rightSlider.getValue(), turn > 0.0 ? shift : -shift);
}

void SliderStereoGroup::paint (juce::Graphics&)
{
    // The panel background shows through; the faders draw their own knobs.
}

void SliderStereoGroup::resized()
{
    leftSlider.setBounds (leftBounds.x, leftBounds.y, leftBounds.width, leftBounds.height);
    rightSlider.setBounds (rightBounds.x, leftBounds.y, leftBounds.width, leftBounds.height);

    const auto leftCentre = leftSlider.getX() + leftSlider.getWidth() / 2;
    const auto rightCentre = rightSlider.getX() + rightSlider.getWidth() / 2;
    gapArea = { leftCentre + gapMargin, rightSlider.getY() - gapMargin,
                rightCentre - gapMargin - leftCentre, leftSlider.getHeight() };
}

void SliderStereoGroup::sliderValueChanged (juce::Slider* slider)
{
    if (isLinked())
    {
        // JUCE clamps the other fader, so at the ends the offset shrinks rather than the moved fader stopping.
        auto& other = otherSlider (*slider);
        other.setValue (other.getValue() + (slider->getValue() - rememberedValue (*slider)), juce::dontSendNotification);
    }

    rememberValues();
    sendActionMessage (messageName);
}

void SliderStereoGroup::sliderDragStarted (juce::Slider*)
{
    // Code may have moved the faders without updating the remembered values.
    rememberValues();
}

void SliderStereoGroup::timerCallback()
{
    // While a button is held the state stays as it was at the press, so a drag begun in the gap
    // stays coupled when the pointer leaves it. Where the pointer is, is asked of the X server
    // (a round trip) only by the group JUCE sees it over: the other groups' gaps cannot hold it.
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        const auto pointedAt = isMouseOver (true);
        const auto mouse = pointedAt ? juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() : juce::Point<int>();
        mouseInGap = pointedAt && gapArea.contains (getLocalPoint (nullptr, mouse));
    }

    switchLookAndFeel();
}

bool SliderStereoGroup::isLinked() const
{
    return linkButton != nullptr ? linkButton->getToggleState() : mouseInGap;
}

juce::Slider& SliderStereoGroup::otherSlider (const juce::Slider& slider)
{
    return &slider == &leftSlider ? rightSlider : leftSlider;
}

double SliderStereoGroup::rememberedValue (const juce::Slider& slider) const
{
    return &slider == &leftSlider ? leftValue : rightValue;
}

void SliderStereoGroup::rememberValues()
{
    rightValue = rightSlider.getValue();
    leftValue = leftSlider.getValue();
}

void SliderStereoGroup::shiftBoth (double fromLeft, double fromRight, double decibels)
{
    const auto oldLeft = leftSlider.getValue(), oldRight = rightSlider.getValue();
    rightSlider.setValue (fromRight + decibels, juce::dontSendNotification);
    leftSlider.setValue (fromLeft + decibels, juce::dontSendNotification);
    rememberValues();

    const auto raised = leftSlider.getValue() > oldLeft || rightSlider.getValue() > oldRight;
    const auto lowered = leftSlider.getValue() < oldLeft || rightSlider.getValue() < oldRight;

    if (raised || lowered)
        sendActionMessage (messageName + (raised ? "+" : "-"));
}

void SliderStereoGroup::announceIfChanged (const juce::Slider& slider, double newValue)
{
    // Written this way round so that a NaN on either side counts as a change.
    if (! (slider.getValue() == newValue))
        sendActionMessage (messageName + slider.getName() + getName());
}

void SliderStereoGroup::updateGapHover (juce::Point<int> position)
{
    mouseInGap = gapArea.contains (position);
}

void SliderStereoGroup::rescaleKnobs (double scaleX, double scaleY)
{
    if (sliderLook == nullptr)
        return;

    auto& look = *sliderLook;
    look.knobDensity = pixelDensityOf (*this);
    const auto width = juce::roundToInt (look.thumbWidth * scaleX * look.knobDensity);
    const auto height = juce::roundToInt (look.thumbHeight * scaleY * look.knobDensity);
    const juce::Point<int> size (width, height);

    if (ArtworkAtDensity::drawsAt (look.knobDensity, size, look.normalThumbSource.getBounds().getBottomRight()))
    {
        look.normalThumb = ArtworkAtDensity::drawKnob (false, size);
        look.highlightThumb = ArtworkAtDensity::drawKnob (true, size);
    }
    else
    {
        look.normalThumb = rescaleCleanly (look.normalThumbSource, width, height);
        look.highlightThumb = rescaleCleanly (look.highlightThumbSource, width, height);
    }

    if (! look.highlightThumb.isValid())
        return;

    // At the unscaled size the rescale hands back the source itself; the mark must not reach it.
    look.highlightThumb.duplicateIfShared();

    juce::Graphics g (look.highlightThumb);
    g.setColour (juce::Colours::red);

    if (look.markHighlightCentre)
    {
        const auto middle = (float) (look.highlightThumb.getHeight() / 2.0);
        g.drawLine (1.0f, middle, (float) (look.highlightThumb.getWidth() - 1), middle, 0.5f * (float) look.knobDensity);
    }
}
