#include "controls/QuorLabel.h"

namespace
{
// JUCE refuses font heights below this; the search stops there even if the text still does not fit,
// so a label too narrow for any text (a zero-width one) gets the smallest font and draws nothing.
constexpr float lowestHeight = 0.1f;

float limitedHeight (int height)
{
    return juce::jlimit (lowestHeight, 10000.0f, (float) height);
}

bool fits (const juce::Font& font, const juce::String& text, const juce::Label& label)
{
    return font.getStringWidthFloat (text) <= (float) label.getWidth();
}

constexpr auto sampleRateText = "Sample Rate 176.4 kHz";

juce::Font plainFont (int height)
{
    return juce::Font (limitedHeight (height), juce::Font::plain);
}
} // namespace

juce::Font QuordBLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return measureFont;

    auto height = 20;
    measureFont.setHeight (limitedHeight (height));

    while (! fits (measureFont, measureText, label) && limitedHeight (height) > lowestHeight)
        measureFont.setHeight (limitedHeight (--height));

    return plainFont (height);
}

juce::Font QuorSamplerateLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    for (auto height = 17;; --height)
    {
        const auto font = plainFont (height);

        if (fits (font, sampleRateText, label) || font.getHeight() <= lowestHeight)
            return font;
    }
}
