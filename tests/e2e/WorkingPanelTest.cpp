#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"

#include <csignal>

namespace
{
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
};

TEST_F (WorkingPanel, ClickingALinkedMuteLightsBothMutesOfThePairAndStoresBoth)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3"
    EXPECT_TRUE (waitForStored ("mute3", "true"));
    EXPECT_TRUE (waitForStored ("mute4", "true"));

    juce::Thread::sleep (300);
    const auto shot = windows.capture (windows.getBounds (panelWindow));
    saveScreenshot (shot, "linked-mutes");

    // Inside the artwork's button rectangles, which the control bounds contain.
    for (const auto& button : { juce::Rectangle<int> (160, 452, 33, 29), juce::Rectangle<int> (249, 452, 33, 29) })
    {
        SCOPED_TRACE (button.toString());
        EXPECT_LT (distance (shot, getLitBackground(), button), distance (shot, getUnlitBackground(), button));
    }
}

TEST_F (WorkingPanel, DraggingALinkedFaderMovesItsPairAndTheNextStartComesBackTheSame)
{
    auto& first = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    // The left knob of pair 1/2 sits at the top of its track at 0 dB.
    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
    juce::Thread::sleep (300);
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

    // The panel saves a few seconds after the change on its own; a loaded machine may take longer.
    EXPECT_TRUE (waitForSetting (
        "mute5", [] (const auto& value)
        { return value == std::optional<juce::String> ("true"); },
        20000));
    process.sendSignal (SIGKILL);
    process.waitForExit (10000);

    EXPECT_EQ (readSetting ("mute5"), std::optional<juce::String> ("true"));
}
} // namespace
