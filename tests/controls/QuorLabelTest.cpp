/*
 * Checks two label looks that pick a font height so that a fixed text fits the label's width.
 * Heights are whole numbers up to a limit of 20 or 17, and the parameterised tests run both looks
 * through the same checks. The last two tests ask from another thread, where measuring depends on
 * getting JUCE's message lock, so the test's own thread has to keep its message loop running
 * meanwhile.
 */
#include "controls/QuorLabel.h"

#include "ControlsTestHelpers.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
enum class LabelKind
{
    dB,
    sampleRate
};

// measuredText is what the look fits the font to, whatever the label itself shows; highest is the
// height it may not exceed.
struct LabelLook
{
    const char* name;
    LabelKind kind;
    juce::String measuredText;
    int highest;
};

const LabelLook dBLabel { "dB", LabelKind::dB, "-63.5 dB", 20 };
const LabelLook sampleRateLabel { "SampleRate", LabelKind::sampleRate, "Sample Rate 176.4 kHz", 17 };

/** Owns one of each label look, so that none outlives the JUCE runtime. */
class LabelLooks
{
protected:
    juce::LookAndFeel& lookFor (const LabelLook& labelLook)
    {
        // The cast makes the base class the type of both branches, so the result refers to the
        // member itself.
        return labelLook.kind == LabelKind::dB ? static_cast<juce::LookAndFeel&> (dB) : sampleRate;
    }

    juce::Font fontFor (const LabelLook& labelLook, juce::Label& label) { return lookFor (labelLook).getLabelFont (label); }

    QuordBLabelLookAndFeel dB;
    QuorSamplerateLabelLookAndFeel sampleRate;
};

bool textFits (const juce::String& text, float height, int width)
{
    return juce::Font (height, juce::Font::plain).getStringWidthFloat (text) <= (float) width;
}

struct FontCase
{
    const LabelLook* look;
    int labelWidth;
};

class LabelFontTest : public ::testing::TestWithParam<FontCase>,
                      protected LabelLooks
{
};

// Whole, within the limit and fitting is not yet the largest; that follows from the last check,
// where one unit more must be too wide.
TEST_P (LabelFontTest, TheLabelGetsTheLargestWholeHeightUpToItsLimitAtWhichTheTextFits)
{
    const auto& [look, labelWidth] = GetParam();
    juce::Label label;
    label.setSize (labelWidth, 28);

    const auto height = fontFor (*look, label).getHeight();

    EXPECT_EQ (height, std::floor (height));
    EXPECT_LE (height, (float) look->highest);
    EXPECT_TRUE (textFits (look->measuredText, height, labelWidth));

    // At the limit a larger height is not allowed anyway, so whether it would fit does not matter.
    if (height < (float) look->highest)
    {
        EXPECT_FALSE (textFits (look->measuredText, height + 1.0f, labelWidth));
    }
}

// The panel's labels at full and half window size (62 and 31 for dB, 221 and 110 for the rate), and a few narrower.
INSTANTIATE_TEST_SUITE_P (AgainstLabelWidths, LabelFontTest,
                          ::testing::Values (FontCase { &dBLabel, 62 }, FontCase { &dBLabel, 31 },
                                             FontCase { &dBLabel, 12 }, FontCase { &dBLabel, 5 },
                                             FontCase { &sampleRateLabel, 221 }, FontCase { &sampleRateLabel, 110 },
                                             FontCase { &sampleRateLabel, 40 }, FontCase { &sampleRateLabel, 16 }),
                          [] (const auto& info)
                          {
    return juce::String (info.param.look->name).toStdString() + "Width" + std::to_string (info.param.labelWidth);
});

class LabelLookTest : public ::testing::TestWithParam<const LabelLook*>,
                      protected LabelLooks
{
};

TEST_P (LabelLookTest, AWideLabelGetsTheHighestFont)
{
    juce::Label label;
    label.setSize (1000, 28);

    EXPECT_EQ (fontFor (*GetParam(), label).getHeight(), (float) GetParam()->highest);
}

TEST_P (LabelLookTest, ALabelTooNarrowForAnyHeightGetsTheLowestFontAndDrawsNothing)
{
    juce::Label label;
    label.setSize (0, 28);
    label.setText ("-63.5 dB", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    // juce::Font raises smaller heights to 0.1, so this is how a height of 0 reads back.
    EXPECT_EQ (fontFor (*GetParam(), label).getHeight(), 0.1f);

    // What the label's own paint does, into a canvas wider than the label.
    juce::Image canvas (juce::Image::ARGB, 20, 28, true);
    // Nothing clips the drawing to the label here, so text spilling out of its zero width would
    // show on the canvas.
    juce::Graphics g (canvas);
    lookFor (*GetParam()).drawLabel (g, label);

    EXPECT_TRUE (isBlank (canvas));
}

INSTANTIATE_TEST_SUITE_P (BothLabelLooks, LabelLookTest, ::testing::Values (&dBLabel, &sampleRateLabel),
                          [] (const auto& info)
                          { return std::string (info.param->name); });

// Asks the look for a font away from the message thread and keeps the height for the test to read.
class FontThread final : public juce::Thread
{
public:
    FontThread (QuordBLabelLookAndFeel& lookToAsk, juce::Label& labelToMeasure, bool askedToStop) :
        juce::Thread ("dB font"), look (lookToAsk), label (labelToMeasure), stopFirst (askedToStop)
    {
    }

    void run() override
    {
        // JUCE's message lock, when taken for a thread, gives up once that thread has been told to
        // exit. Signalling first makes the attempt fail without a race.
        if (stopFirst)
            signalThreadShouldExit();

        height = look.getLabelFont (label).getHeight();
    }

    // Written by this thread and read by the test's. The 0 it starts with matches neither expected
    // height, so a run that measured nothing cannot pass.
    std::atomic<float> height { 0.0f };

private:
    QuordBLabelLookAndFeel& look;
    juce::Label& label;
    bool stopFirst;
};

TEST (dBLabelLookAndFeel, AskedFromAnotherThreadItMeasuresUnderTheMessageLock)
{
    QuordBLabelLookAndFeel look;
    juce::Label label;
    label.setSize (500, 28);
    FontThread thread (look, label, false);

    thread.startThread();
    // Pumps messages instead of just waiting, because the lock is granted through the message
    // loop; a blocked message thread would keep the other one waiting.
    ASSERT_TRUE (pumpUntil ([&thread]
                            { return ! thread.isThreadRunning(); },
                            10000));

    EXPECT_EQ (thread.height.load(), 20.0f);
}

TEST (dBLabelLookAndFeel, WhenTheMessageLockCannotBeTakenItReturnsTheMeasuringFontUnchanged)
{
    QuordBLabelLookAndFeel look;
    juce::Label label;
    label.setSize (500, 28);
    FontThread thread (look, label, true);

    thread.startThread();
    ASSERT_TRUE (pumpUntil ([&thread]
                            { return ! thread.isThreadRunning(); },
                            10000));

    // The label is wide enough for 20, so 8, the measuring font's own height, shows that no
    // fitting took place.
    EXPECT_EQ (thread.height.load(), 8.0f);
    EXPECT_EQ (look.measureFont.getHeight(), 8.0f);
}
} // namespace
