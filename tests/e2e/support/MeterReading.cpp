#include "MeterReading.h"

#include "MenuStrip.h"
#include "panel/PanelBackgrounds.h"

namespace
{
// The meters' left edges in the artwork, from output 1 to output 8.
constexpr int meterLefts[] = { 40, 124, 170, 254, 300, 384, 430, 514 };

/** A meter's place in the artwork of a full-size panel, all of its height. */
juce::Rectangle<int> meterArea (int channel)
{
    jassert (channel >= 1 && channel <= (int) std::size (meterLefts));
    return { meterLefts[channel - 1], 101, 18, 292 };
}

/** Mean colour distance of two images of one width over a row. */
double rowDistance (const juce::Image& a, const juce::Image& b, int y)
{
    double sum = 0.0;

    for (int x = 0; x < a.getWidth(); ++x)
    {
        const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
        sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
    }

    return sum / a.getWidth();
}
} // namespace

double litShareOfMeter (const juce::Image& windowShot, int channel)
{
    const auto strip = meterArea (1);
    const auto lit = getLitBackground().getClippedImage (strip);
    const auto unlit = getUnlitBackground().getClippedImage (strip);
    const auto shown = windowShot.getClippedImage (meterArea (channel).translated (0, MenuStrip::height));
    int rows = 0, litRows = 0;

    for (int y = 0; y < strip.getHeight(); ++y)
    {
        // Rows that differ this little in the artwork tell nothing under the screen's rounding.
        if (rowDistance (lit, unlit, y) < 30.0)
            continue;

        ++rows;

        if (rowDistance (shown, lit, y) < rowDistance (shown, unlit, y))
            ++litRows;
    }

    return rows == 0 ? 0.0 : (double) litRows / rows;
}
