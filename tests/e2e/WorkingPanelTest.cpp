#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"

#include <csignal>

namespace
{
// Inside the artwork's button rectangles, which the control bounds contain.
const juce::Rectangle<int> mute3Button { 160, 452, 33, 29 };
const juce::Rectangle<int> mute4Button { 249, 452, 33, 29 };
const juce::Rectangle<int> mute5Button { 292, 452, 29, 29 };

/** The panel opened at its full size at a known place, so that artwork coordinates map simply. */
class WorkingPanel : public EndToEndTest
{
protected:
    bool waitForStored (const juce::String& key, const juce::String& expected) const
    {
        return waitForSetting (
            key, [expected] (const auto& value)
            { return value == expected; },
            10000);
    }

    /** True when the button shows nearer its lit picture than its unlit one. */
    bool looksLit (juce::Rectangle<int> button) const
    {
        const auto shot = windows.capture (windows.getBounds (panelWindow));
        return distance (shot, getLitBackground(), button) < distance (shot, getUnlitBackground(), button);
    }

    bool waitUntilLit (std::initializer_list<juce::Rectangle<int>> buttons) const
    {
        return WindowProbe::waitFor ([&]
                                     { return std::all_of (buttons.begin(), buttons.end(), [this] (auto button)
                                                           { return looksLit (button); }); },
                                     10000);
    }
};

TEST_F (WorkingPanel, ClickingALinkedMuteLightsBothMutesOfThePairAndStoresBoth)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    ASSERT_FALSE (looksLit (mute3Button));

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3"
    EXPECT_TRUE (waitUntilLit ({ mute3Button, mute4Button }));
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "linked-mutes");

    EXPECT_TRUE (waitForStored ("mute3", "true"));
    EXPECT_TRUE (waitForStored ("mute4", "true"));
}

TEST_F (WorkingPanel, DraggingALinkedFaderMovesItsPairAndTheNextStartComesBackTheSame)
{
    auto& first = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    // The left knob of pair 1/2 sits at the top of its track at 0 dB.
    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the knob left the top";
    windows.requestClose (panelWindow);
    ASSERT_EQ (first.waitForExit (10000), std::optional<int> (0));

    const auto left = readSetting ("CH12Left");
    ASSERT_TRUE (left.has_value());
    EXPECT_LT (left->getDoubleValue(), 0.0) << "the drag moved the fader down";
    EXPECT_EQ (readSetting ("CH12Right"), left) << "the linked right fader followed";

    // The next run restores the faders, and its own quit stores them again unchanged.
    auto& second = restartPanel();
    ASSERT_NE (panelWindow, 0u);
    windows.requestClose (panelWindow);
    ASSERT_EQ (second.waitForExit (10000), std::optional<int> (0));

    EXPECT_EQ (readSetting ("CH12Left"), left);
    EXPECT_EQ (readSetting ("CH12Right"), left);
    EXPECT_EQ (readSetting ("link12"), std::optional<juce::String> ("true"));
}

TEST_F (WorkingPanel, AMuteClickIsInTheSettingsFileWhenTheProcessIsKilledSoonAfter)
{
    auto& process = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    ASSERT_TRUE (clickAt (onScreen (306, 464))); // "mute5"
    ASSERT_TRUE (waitUntilLit ({ mute5Button })) << "the click was handled";

    // The panel saves on its own 3 s after a change; the kill comes at a fixed moment after that,
    // whatever the file holds by then, with some slack for a loaded machine.
    constexpr int killAfterMs = 3000 + 4000;
    juce::Thread::sleep (killAfterMs);
    process.sendSignal (SIGKILL);
    ASSERT_TRUE (process.waitForExit (10000).has_value());

    EXPECT_EQ (readSetting ("mute5"), std::optional<juce::String> ("true"));
}

/** How pink the area is: the highlighted knob is, the normal one is grey. */
double pinkness (const juce::Image& shot, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += shot.getPixelAt (x, y).getRed() - shot.getPixelAt (x, y).getGreen();

    return sum / area.getWidth() / area.getHeight();
}

TEST_F (WorkingPanel, EveryPairShowsItsOwnLinkStateBeforeAndAfterAResize)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    // The left edges of the five groups in the artwork, CH12 to the master.
    const int groupLefts[] { 65, 195, 325, 455, 633 };
    const std::vector<bool> linked { false, true, true, true, true };

    const auto showsEachPairsLink = [&] (double scale)
    {
        const auto shot = windows.capture (windows.getBounds (panelWindow));

        for (size_t g = 0; g < linked.size(); ++g)
        {
            for (const auto fader : { 0, 30 })
            {
                // Inside the knob at 0 dB, at the top of its track.
                const juce::Rectangle<double> knob (groupLefts[g] + fader + 4, 90, 14, 18);
                const auto area = (knob * scale).toNearestInt().translated (0, menuStripHeight);

                if ((pinkness (shot, area) > 40.0) != linked[g])
                    return false;
            }
        }

        return true;
    };

    ASSERT_TRUE (clickAt (onScreen (90, 465))); // "link12"
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return showsEachPairsLink (1.0); },
                                       15000));
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "own-link-states");

    ASSERT_TRUE (xdotool ({ "windowsize", juce::String ((juce::int64) panelWindow), "374", juce::String (292 + menuStripHeight) }));
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.getBounds (panelWindow).getWidth() == 374 && showsEachPairsLink (0.5); },
                                       15000));
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "own-link-states-half-size");
}
} // namespace
