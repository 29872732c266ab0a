#include "support/EndToEndTest.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int tipTimeoutMs = 15000;

// The LINK key of pair 1/2 in the artwork, and where its tooltip shows: the key is in the lower
// left of the window, so the tip stands just below the key, clear of the read-outs above it, and
// to the right of the pointer.
const juce::Point<int> link12 { 91, 466 };
const juce::Rectangle<int> link12TipArea { 91 + 24, 481 + 6, 360, 14 };

/** The real panel on screen, looked at where a tooltip shows. */
class Tooltips : public EndToEndTest
{
protected:
    juce::Image shot() const { return windows.capture (windows.getBounds (panelWindow)); }

    /** How many pixels of the area (artwork coordinates) have the tooltip's own fill. */
    static int tipPixelsIn (const juce::Image& shot, juce::Rectangle<int> area)
    {
        const auto fill = juce::LookAndFeel_V4().findColour (juce::TooltipWindow::backgroundColourId).withAlpha (1.0f);
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += shot.getPixelAt (x, y + menuStripHeight) == fill ? 1 : 0;

        return count;
    }
};

TEST_F (Tooltips, RestingThePointerOnLinkShowsWhatLinkDoes)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    ASSERT_EQ (tipPixelsIn (shot(), link12TipArea), 0) << "no tooltip before the pointer comes";

    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (onScreen (link12.x, link12.y).x), juce::String (onScreen (link12.x, link12.y).y) }));

    // A tip fills a box some hundred pixels wide and a line of text high.
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return tipPixelsIn (shot(), link12TipArea) > 2000; },
                                       tipTimeoutMs))
        << "no tooltip appeared over LINK 1/2";
    saveScreenshot (shot(), "link-tooltip");
}
} // namespace
