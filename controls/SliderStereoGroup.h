#pragma once

#include "controls/SharedTicker.h"
#include "controls/SliderLookAndFeel.h"
#include "resources/FaderScale.h"

/** One stereo output pair: a left and a right fader in dB, coupled while the pair is linked.

    The strip between the faders takes a drag or wheel turn that shifts both faders and a
    double-click that resets them. Every change is announced as an action message; the owner
    reads and writes the public members directly.
*/
class SliderStereoGroup final : public juce::Component,
                                public juce::Slider::Listener,
                                private SharedTicker::Client,
                                public juce::ActionBroadcaster
{
public:
    /** Every fader's range in dB, and its step. */
    static constexpr double minimumDecibels = FaderScale::bottomDecibels, maximumDecibels = FaderScale::topDecibels,
                            stepDecibels = FaderScale::stepDecibels;

    /** A fader's rectangle at the unscaled size of the panel. */
    struct FaderBase
    {
        int height = 0, width = 0, x = 0, y = 0;
    };

    /** The group's own unscaled placement; yOffset is added after scaling. */
    struct BaseBounds
    {
        int height = 0, width = 0, x = 0, y = 0, yOffset = 0;
    };

    /** A fader's rectangle at the current scale. */
    struct FaderBounds
    {
        int x = 0, y = 0, height = 0, width = 0;
    };

    explicit SliderStereoGroup (const juce::String& name);
    ~SliderStereoGroup() override;

    void configSliders (QuorSliderLookAndFeel& look, juce::Colour background, juce::Colour track);

    /** Puts values from outside (device, settings) onto the faders, announcing each fader that
        changes before it moves. */
    void setLevels (double left, double right);

    /** Rescales the layout and the knob images and returns the group's bounds in the panel. */
    juce::Rectangle<int> getNewPos (double scaleX, double scaleY);

    /** Shifts both faders by shiftAmount: up for a negative direction, down for a positive one. */
    void moveLinkedSliders (int direction);

    /** Shows the highlighted knobs while the pair is linked, the normal ones otherwise. */
    void switchLookAndFeel();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;

    /** The highlight poll, every 200 ms on the ticker all groups share. */
    void timerCallback();

    /** Ends the poll: the group then keeps the pointer state it was last given. */
    void stopHighlightPolling() { pointerTicker->remove (*this); }

    FaderBase leftBase;
    FaderBase rightBase;
    BaseBounds baseBounds;
    juce::Slider leftSlider;
    juce::Slider rightSlider;
    bool mouseInGap = false;
    bool highlightShown = false;
    double doubleClickValue = 0.0;
    juce::Button* linkButton = nullptr;
    juce::String messageName { "volume_update" };
    double leftValue = 0.0, rightValue = 0.0;
    FaderBounds rightBounds, leftBounds;
    int gapMargin = 2;
    // One fader step per drag or wheel event in the gap.
    double shiftAmount = 0.5;
    QuorSliderLookAndFeel* sliderLook = nullptr;
    juce::Rectangle<int> gapArea;

private:
    void tick() override { timerCallback(); }

    double leftAtPress = 0.0, rightAtPress = 0.0;

    bool isLinked() const;
    juce::Slider& otherSlider (const juce::Slider& slider);
    double rememberedValue (const juce::Slider& slider) const;
    void rememberValues();
    /** Puts both faders at their given values moved by the same amount, and announces a change. */
    void shiftBoth (double fromLeft, double fromRight, double decibels);
    void announceIfChanged (const juce::Slider& slider, double newValue);
    void updateGapHover (juce::Point<int> position);
    void rescaleKnobs (double scaleX, double scaleY);

    juce::SharedResourcePointer<PointerTicker> pointerTicker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderStereoGroup)
};
