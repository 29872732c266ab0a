#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a dB read-out the largest font, up to 20 high, in which its widest text fits the label.

    It takes the message-manager lock, so it may be asked from any thread.
*/
class QuordBLabelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label& label) override;

    juce::Font measureFont { 8.0f };
    juce::String measureText { "-63.5 dB" };
};

/** Gives the sample-rate read-out the largest font, up to 17 high, in which a typical rate text fits. */
class QuorSamplerateLabelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label& label) override;
};
