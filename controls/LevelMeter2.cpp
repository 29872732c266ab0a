#include "controls/LevelMeter2.h"

#include "controls/ImageRescale.h"

namespace
{
// Levels are 128ths of the meter's height; a raw value of 123 and above fills 126 of them.
constexpr int levelSteps = 128;
constexpr int loudestRaw = 123;
constexpr float levelPerLogUnit = 26.33745f;

// A negative raw value has no level: it reads as below every level, so the bar falls.
constexpr int noLevel = -1;

int levelOfRaw (juce::int8 raw)
{
    const auto n = juce::jmin ((int) raw, loudestRaw) + 1;
    return n <= 0 ? noLevel : (int) (std::log ((float) n) * levelPerLogUnit);
}

int fallenLevel (int level)
{
    return level >= 3 ? level - 2 : juce::jmax (0, level - 1);
}
} // namespace

LevelMeter2::LevelMeter2()
{
    setSize (110, 110);
}

LevelMeter2::~LevelMeter2()
{
    ticker->remove (*this);
}

void LevelMeter2::setLevelSource (const juce::int8* source)
{
    levelSource = source;

    if (levelSource != nullptr)
        ticker->add (*this);
    else
        ticker->remove (*this);
}

void LevelMeter2::paint (juce::Graphics& g)
{
    const auto height = litImage.getHeight();
    litTop = height - (level * height) / levelSteps;

    if (unlitImage.isValid() && ! g.isClipEmpty())
        g.drawImageAt (unlitImage, 0, 0);

    const juce::Rectangle<int> litArea (0, litTop, litImage.getWidth(), height - litTop);

    if (litImage.isValid() && g.clipRegionIntersects (litArea))
        g.drawImageAt (litImage.getClippedImage (litArea), 0, litTop);
}

void LevelMeter2::resized()
{
    // Always from the unscaled strips, so repeated resizing never blurs them.
    litImage = rescaleCleanly (litSource, getWidth(), getHeight());
    unlitImage = rescaleCleanly (unlitSource, getWidth(), getHeight());
}

void LevelMeter2::timerCallback()
{
    if (levelSource == nullptr)
        return;

    // The supplier stores the byte from a thread of its own; one relaxed load, no lock, reads it whole.
    const auto raw = (juce::int8) __atomic_load_n (levelSource, __ATOMIC_RELAXED);
    const auto newLevel = levelOfRaw (raw);
    const auto previousLevel = level;
    level = newLevel < level ? fallenLevel (level) : newLevel;

    // The same level draws the same rows: a steady or silent meter costs no painting.
    if (level != previousLevel)
        repaint();
}
