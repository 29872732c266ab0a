/*
 * Checks how the look-and-feel draws a fader's knob by painting the slider into an image and
 * reading pixels back. The fixture supplies only the source knobs, so a test that wants a knob
 * drawn first fills the scaled ones through useUnscaledKnobs, then works out the expected place
 * from the slider's own value position. Only the hover test opens a window and moves the real
 * pointer.
 */
#include "controls/SliderLookAndFeel.h"

#include "ControlsTestHelpers.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
const auto normalColour = juce::Colour (0xffd8d8d8);
const auto highlightColour = juce::Colour (0xffb05a6e);

class SliderLookAndFeelTest : public ::testing::Test
{
protected:
    SliderLookAndFeelTest()
    {
        look.highlightThumbSource = makeKnob (highlightColour);
        look.normalThumbSource = makeKnob (normalColour);
        look.thumbWidth = knobWidth;
        look.thumbHeight = knobHeight;

        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (-63.5, 0.0, 0.5);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
        slider.setLookAndFeel (&look);
        slider.setBounds (0, 0, 25, 321);
    }

    // Detaches the slider while both objects still exist, so it holds no pointer to the look
    // during teardown.
    ~SliderLookAndFeelTest() override { slider.setLookAndFeel (nullptr); }

    // Copies the sources unchanged, so that drawn pixels can be compared one to one. The slider
    // must be told afterwards, because JUCE works out its track when it lays itself out, and the
    // thumb radius was 0 until now.
    void useUnscaledKnobs()
    {
        look.normalThumb = look.normalThumbSource;
        look.highlightThumb = look.highlightThumbSource;
        slider.lookAndFeelChanged();
    }

    juce::Image snapshot() { return slider.createComponentSnapshot (slider.getLocalBounds()); }

    /** The colour of the knob's body where it is drawn at `top`. */
    juce::Colour knobBodyAt (int top) { return snapshot().getPixelAt (knobWidth / 2, top + 2); }

    /** Moves the pointer there and waits until JUCE has seen whether it is over the fader. */
    void pointTo (juce::Point<int> screenPosition)
    {
        const auto over = slider.getScreenBounds().contains (screenPosition);
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        auto nudge = 0;

        // A warp before the window is mapped produces no motion event, so keep moving by a pixel.
        ASSERT_TRUE (pumpUntil ([&]
                                {
            // The nudge alternates between 1 and 0, so the pointer swings between two neighbouring
            // columns. Both must lie on the same side of the fader's edge, since `over` was worked
            // out for the unshifted one.
            mouse.setScreenPosition (screenPosition.translated (nudge ^= 1, 0).toFloat());
            return slider.isMouseOverOrDragging() == over; },
                                10000));
    }

    int expectedKnobTop() const
    {
        return (int) (slider.getPositionOfValue (slider.getValue()) - (float) (knobHeight / 2));
    }

    QuorSliderLookAndFeel look;
    juce::Slider slider;
};

TEST_F (SliderLookAndFeelTest, AFaderWithoutScaledKnobsDrawsNothingAndHasNoKnobRadius)
{
    EXPECT_EQ (look.getSliderThumbRadius (slider), 0);
    EXPECT_TRUE (isBlank (snapshot()));
}

TEST_F (SliderLookAndFeelTest, AHorizontalFaderDrawsNothingEvenWithKnobs)
{
    useUnscaledKnobs();
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setBounds (0, 0, 321, 25);

    EXPECT_TRUE (isBlank (snapshot()));
}

class KnobPlacementTest : public SliderLookAndFeelTest,
                          public ::testing::WithParamInterface<double>
{
};

TEST_P (KnobPlacementTest, TheKnobIsDrawnUnscaledWithItsTopAtTheValuePositionMinusItsRadius)
{
    useUnscaledKnobs();
    slider.setValue (GetParam(), juce::dontSendNotification);

    const auto top = expectedKnobTop();
    const auto image = snapshot();

    EXPECT_EQ (look.getSliderThumbRadius (slider), knobHeight / 2);
    // If the knob touches the top edge this reads row -1, where JUCE returns a transparent colour
    // because the pixel is outside the image.
    EXPECT_EQ (image.getPixelAt (knobWidth / 2, top - 1).getAlpha(), 0);

    // At the bottom end the knob's last row lies below the fader and is clipped.
    for (auto y = 0; y < knobHeight && top + y < image.getHeight(); ++y)
        for (auto x = 0; x < knobWidth; ++x)
            ASSERT_EQ (image.getPixelAt (x, top + y), look.normalThumb.getPixelAt (x, y)) << x << ", " << y;

    if (top + knobHeight < image.getHeight())
    {
        EXPECT_EQ (image.getPixelAt (knobWidth / 2, top + knobHeight).getAlpha(), 0);
    }
}

// Both ends of the range, one step below the top, and two values in between.
INSTANTIATE_TEST_SUITE_P (AcrossTheRange, KnobPlacementTest, ::testing::Values (0.0, -0.5, -20.0, -31.5, -63.5));

TEST_F (SliderLookAndFeelTest, TheHoveredFaderShowsTheHighlightedKnobAndTheNormalOneAgainWhenLeft)
{
    useUnscaledKnobs();
    slider.setValue (-20.0, juce::dontSendNotification);

    juce::Component window;
    // The window is wider than the fader's 25 pixels, which leaves bare room around x 45 for the
    // pointer.
    window.setBounds (300, 200, 60, 340);
    window.addAndMakeVisible (slider);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto top = expectedKnobTop();

    pointTo (slider.getScreenBounds().getCentre());
    EXPECT_EQ (knobBodyAt (top), highlightColour);

    // Off the fader but still inside the window, so that the move arrives as a motion event.
    pointTo (window.getScreenBounds().getCentre().withX (window.getScreenX() + 45));
    EXPECT_EQ (knobBodyAt (top), normalColour);
}
} // namespace
