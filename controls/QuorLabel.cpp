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

juce::String decibelReadout (double decibels)
{
    return juce::String (decibels, 1) + " dB";
}

juce::Font QuordBLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return measureFont;

    // A scaled label's width was cut to whole pixels: the text is measured against the base width
    // it may have come from, up to one pixel more.
    const auto baseWidth = ((float) label.getWidth() + (artworkScale == 1.0f ? 0.0f : 1.0f)) / artworkScale;
    auto height = 20;
    measureFont.setHeight (limitedHeight (height));

    while (measureFont.getStringWidthFloat (measureText) > baseWidth && limitedHeight (height) > lowestHeight)
        measureFont.setHeight (limitedHeight (--height));

    if (artworkScale == 1.0f)
        return plainFont (height);

    return juce::Font (juce::jlimit (lowestHeight, 10000.0f, limitedHeight (height) * artworkScale), juce::Font::plain);
}

juce::BorderSize<int> QuordBLabelLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    const auto border = label.getBorderSize();
    const auto scaled = [this] (int size)
    { return juce::roundToInt ((float) size * artworkScale); };

    return { scaled (border.getTop()), scaled (border.getLeft()), scaled (border.getBottom()), scaled (border.getRight()) };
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
