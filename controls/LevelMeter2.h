#pragma once

#include "controls/SharedTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One channel's level as a bar: the lit strip painted over the unlit one up to the level.

    It polls a raw level byte every 60 ms while it has one, on the ticker all meters share; the
    bar rises at once and falls at a fixed rate. Once the bar has fallen and the byte reads
    silence the meter rests, costing no ticks, until whoever feeds the byte says it may rise.
*/
class LevelMeter2 final : public juce::Component,
                          private SharedTicker::Client
{
public:
    LevelMeter2();
    ~LevelMeter2() override;

    /** Polls this raw level byte from now on; null stops the polling, so that a meter with
        nothing to show costs no timer ticks. The only way to give a meter its source, so that
        no source goes unpolled. */
    void setLevelSource (const juce::int8* source);
    const juce::int8* getLevelSource() const noexcept { return levelSource; }
    bool isPolling() const { return ticker->contains (*this); }

    /** The byte may have left silence: a resting meter reads it at once and polls again. */
    void levelMayHaveRisen();

    /** Strips drawn for the screen at the meter's size in its pixels, shown as they are while
        the meter keeps that size; otherwise, and after null images, the sources are rescaled. */
    void setStripsDrawnAtScreenSize (juce::Image lit, juce::Image unlit);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    /** One poll of the level byte. */
    void timerCallback();

    juce::Image litImage;
    juce::Image unlitImage;
    juce::Image litSource;
    juce::Image unlitSource;
    int level = 0;
    int litTop = 0;
    // Screen pixels per unit of the layout that the strips were rescaled for.
    double density = 1.0;

private:
    void tick() override { timerCallback(); }
    void drawOnWholePixels (juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> pixels) const;

    juce::Image drawnLit, drawnUnlit;
    // Whether the lit strip has no transparent pixel, through which the unlit one would show.
    bool litHidesUnlit = false;
    const juce::int8* levelSource = nullptr;
    juce::SharedResourcePointer<MeterTicker> ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter2)
};
