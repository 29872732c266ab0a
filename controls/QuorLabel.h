#pragma once

#include "resources/FaderScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A dB read-out's text: one decimal, then " dB". */
juce::String decibelReadout (double decibels);

/** Gives a dB read-out the largest font, up to 20 high, in which its widest text fits the label.

    With the artwork drawn at a share of its base size, the font and the border are those of the
    label at base size, scaled by that share: a whole-pixel font picked for the small label
    itself would come out smaller than the scaled artwork around it, and fixed borders squeeze
    the text further.

    It takes the message-manager lock, so it may be asked from any thread.
*/
class QuordBLabelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label& label) override;

    juce::Font measureFont { 8.0f };
    juce::String measureText { decibelReadout (FaderScale::bottomDecibels) }; // the widest a read-out shows

    /** The share of its base size the artwork is drawn at. */
    float artworkScale = 1.0f;
};

/** Gives the sample-rate read-out the largest font, up to 17 high, in which a typical rate text fits. */
class QuorSamplerateLabelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label& label) override;
};
