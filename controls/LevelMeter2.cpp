#include "controls/LevelMeter2.h"

#include "controls/PixelDensity.h"
#include "resources/ImageRescale.h"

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

bool hasNoTransparentPixel (const juce::Image& image)
{
    if (! image.isValid())
        return false;

    if (! image.hasAlphaChannel())
        return true;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0xff)
                return false;

    return true;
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

void LevelMeter2::levelMayHaveRisen()
{
    if (levelSource == nullptr || isPolling())
        return;

    ticker->add (*this);
    timerCallback();
}

void LevelMeter2::paint (juce::Graphics& g)
{
    // The strips hold density screen pixels to a unit of the layout: each is drawn 1:1 on the screen.
    const auto height = juce::roundToInt (litImage.getHeight() / density);
    litTop = height - (level * height) / levelSteps;

    const juce::Rectangle<int> litArea (0, litTop, juce::roundToInt (litImage.getWidth() / density), height - litTop);
    const auto litPixels = pixelAreaOf (litArea, density).getIntersection (litImage.getBounds());

    // Where the lit strip hides the unlit one, the unlit one is drawn only above it: each pixel once.
    const auto unlitRows = litHidesUnlit && ! litPixels.isEmpty() ? litPixels.getY() : unlitImage.getHeight();
    drawOnWholePixels (g, unlitImage, unlitImage.getBounds().withHeight (unlitRows));
    drawOnWholePixels (g, litImage, litPixels);
}

void LevelMeter2::drawOnWholePixels (juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> pixels) const
{
    if (! strip.isValid() || pixels.isEmpty())
        return;

    const auto place = onWholeScreenPixels (*this, {}, strip.getBounds().getBottomRight(), density);
    const auto area = pixels.toFloat() / (float) density + place.getPosition();

    if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        g.drawImage (strip.getClippedImage (pixels), area);
}

void LevelMeter2::setStripsDrawnAtScreenSize (juce::Image lit, juce::Image unlit)
{
    if (lit.isNull() && drawnLit.isNull())
        return;

    drawnLit = std::move (lit);
    drawnUnlit = std::move (unlit);
    resized();
}

void LevelMeter2::resized()
{
    density = pixelDensityOf (*this);
    const auto pixels = pixelAreaOf (getLocalBounds(), density);

    if (drawnLit.isValid() && drawnLit.getBounds() == pixels.withZeroOrigin())
    {
        litImage = drawnLit;
        unlitImage = drawnUnlit;
    }
    else
    {
        // Always from the unscaled strips, so repeated resizing never blurs them.
        litImage = rescaleCleanly (litSource, pixels.getWidth(), pixels.getHeight());
        unlitImage = rescaleCleanly (unlitSource, pixels.getWidth(), pixels.getHeight());
    }

    litHidesUnlit = hasNoTransparentPixel (litImage);

    // The unlit strip is the panel's own background under the meter. Where it fills the meter's
    // pixels exactly, the meter paints all of them and the panel need not paint there first at
    // every movement; at a fractional density the strips may leave part of an edge pixel to it.
    const auto wholePixels = juce::approximatelyEqual (density, std::round (density));
    setOpaque (wholePixels && unlitImage.getBounds() == pixels.withZeroOrigin() && hasNoTransparentPixel (unlitImage));
}

void LevelMeter2::parentHierarchyChanged()
{
    // On the screen the meter learns how densely the desktop draws it.
    if (! juce::approximatelyEqual (pixelDensityOf (*this), density))
        resized();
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

    if (level == 0 && raw <= 0)
        ticker->remove (*this);
}
