#include "support/EndToEndTest.h"

#include <iostream>

namespace
{
// Far longer than a start takes on any machine that runs these tests, and far shorter than
// reading 300,000 keys into JUCE's list of properties one lookup after another.
constexpr int windowTimeoutMs = 30000;

// How much longer than a plain start the window may take to come with 300,000 unknown keys.
constexpr double maximumExtraMs = 10000.0;

const juce::Rectangle<int> storedBounds { 120, 90, 748, 608 };

/** The stored window position, then as many keys the panel does not know. */
juce::MemoryBlock settingsWithUnknownKeys (int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                       "  <VALUE name=\"WindowPosition\" val=\"120 90 748 608\"/>\n";

    for (int i = 0; i < count; ++i)
        text += "  <VALUE name=\"unknown" + std::to_string (i) + "\" val=\"0123456789012345678901234567890123456789\"/>\n";

    text += "</PROPERTIES>\n";
    return juce::MemoryBlock (text.data(), text.size());
}

class SettingsFileAtStart : public EndToEndTest
{
protected:
    /** Starts the panel on these settings and waits for its window; the milliseconds it took. */
    double startAndTime (const juce::MemoryBlock& settings)
    {
        writeSettingsBytes (settings);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto& panel = startPanel();
        const auto window = windows.waitForWindow (windowTitle, windowTimeoutMs);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_NE (window, 0u) << "no window within " << windowTimeoutMs << " ms";
        EXPECT_EQ (windows.getBounds (window), storedBounds) << "the stored position came back";

        windows.requestClose (window);
        EXPECT_EQ (panel.waitForExit (windowTimeoutMs), std::optional<int> (0));
        return elapsed;
    }
};

TEST_F (SettingsFileAtStart, ThreeHundredThousandUnknownKeysHoldTheWindowBackNoLongerThanAStartTakes)
{
    const auto normalMs = startAndTime (settingsWithUnknownKeys (0));
    const auto manyKeysMs = startAndTime (settingsWithUnknownKeys (300000));

    std::cout << "[ figure   ] window after " << juce::roundToInt (normalMs) << " ms with the panel's own file, "
              << juce::roundToInt (manyKeysMs) << " ms with 300,000 unknown keys" << std::endl;
    RecordProperty ("normalStartMs", juce::roundToInt (normalMs));
    RecordProperty ("manyKeysStartMs", juce::roundToInt (manyKeysMs));

    // Reading the keys costs time in proportion to the file, well under a second here; taking
    // them one lookup after another costs minutes. The margin is wide for a busy machine.
    EXPECT_LT (manyKeysMs, normalMs + maximumExtraMs) << "300,000 unknown keys held the window back";

    // The panel's own key survived the cut, and the file is the panel's size again.
    auto position = juce::StringArray::fromTokens (readSetting ("WindowPosition").value_or (""), false);
    position.removeRange (4, position.size());
    EXPECT_EQ (position.joinIntoString (" "), "120 90 748 608");
    EXPECT_LT (getSettingsFile().getSize(), 64 * 1024);
}
} // namespace
