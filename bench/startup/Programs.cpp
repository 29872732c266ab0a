#include "startup/Programs.h"

#include <algorithm>

namespace
{
constexpr int menuStripHeight = 24;

/** The fader knobs' artwork: bright pink or white pixels in the faders' band, where the background
    is dark. Linked pairs show the pink highlight knob, unlinked ones the pale normal knob.
*/
bool showsFaderKnobs (const Picture& picture)
{
    const auto artworkHeight = picture.height - menuStripHeight;
    const auto top = menuStripHeight + (int) (0.17 * artworkHeight), bottom = menuStripHeight + (int) (0.70 * artworkHeight);
    int knobPixels = 0;

    for (int y = juce::jmax (0, top); y < bottom; ++y)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            const auto colour = picture.at (x, y);
            knobPixels += colour.getRed() > 180 && colour.getGreen() > 90 && colour.getBlue() > 100 ? 1 : 0;
        }
    }

    return knobPixels >= 200;
}

/** The empty window's one colour over nearly all of it. */
bool showsFill (const Picture& picture)
{
    const auto fill = juce::Colours::darkslategrey;
    const auto filled = std::count_if (picture.pixels.begin(), picture.pixels.end(), [fill] (auto pixel)
                                       { return juce::Colour (0xff000000 | pixel) == fill; });
    return (double) filled >= 0.9 * (double) picture.pixels.size();
}
} // namespace

Program panelProgram (const PanelProcess::Environment& environment)
{
    return { PanelProcess::getBinaryPath(), {}, environment, "Pelvano v2.0.0.0", showsFaderKnobs };
}

Program emptyWindowProgram (const PanelProcess::Environment& environment)
{
    return { PELVANO_EMPTY_WINDOW_PATH, {}, environment, "Empty JUCE window", showsFill };
}
