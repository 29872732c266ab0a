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

namespace
{
enum class Unwritable
{
    readOnlyFile,
    folderThatCannotBeMade
};

struct UnwritableCase
{
    const char* name;
    Unwritable what;
    const char* expectedLine;
};

class SettingsThatCannotBeWritten : public EndToEndTest, public ::testing::WithParamInterface<UnwritableCase>
{
protected:
    /** Clicks mute1 of the panel at its default size, as a user would. */
    void clickFirstMute()
    {
        const auto bounds = windows.getBounds (panelWindow);
        ASSERT_TRUE (clickAt ({ bounds.getX() + 22, bounds.getY() + menuStripHeight + 242 }));
    }
};

TEST_P (SettingsThatCannotBeWritten, AreReportedOnceAndThePanelRunsOn)
{
    const auto& c = GetParam();
    panelErrorOutput = PanelProcess::ErrorOutput::kept;
    const juce::String storedText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"mute1\" val=\"false\"/>\n</PROPERTIES>\n";

    if (c.what == Unwritable::readOnlyFile)
    {
        writeSettingsBytes (juce::MemoryBlock (storedText.toRawUTF8(), storedText.getNumBytesAsUTF8()));
        ASSERT_TRUE (getSettingsFile().setReadOnly (true));
    }
    else
    {
        // The settings folder would have to be made inside a plain file.
        const auto notAFolder = getSettingsFile().getParentDirectory().getParentDirectory().getSiblingFile ("not-a-folder");
        ASSERT_TRUE (notAFolder.replaceWithText ("x"));
        extraEnvironment["XDG_CONFIG_HOME"] = notAFolder.getFullPathName().toStdString();
    }

    auto& panel = startPanel();
    panelWindow = windows.waitForWindow (windowTitle, 15000);
    ASSERT_NE (panelWindow, 0u);
    ASSERT_TRUE (waitForControls (panelWindow));

    // Two saves, each after the file's delay.
    for (int change = 0; change < 2; ++change)
    {
        clickFirstMute();
        juce::Thread::sleep (4000);
    }

    EXPECT_TRUE (panel.isRunning());
    windows.requestClose (panelWindow);
    EXPECT_EQ (panel.waitForExit (15000), std::optional<int> (0));

    const auto lines = panel.readOwnErrorLines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains (c.expectedLine)) << lines[0];

    if (c.what == Unwritable::readOnlyFile)
    {
        EXPECT_EQ (getSettingsFile().loadFileAsString(), storedText) << "the read-only file was replaced";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SettingsThatCannotBeWritten,
                          ::testing::Values (UnwritableCase { "ReadOnlyFile", Unwritable::readOnlyFile, "is read-only: changes are not saved" },
                                             UnwritableCase { "FolderThatCannotBeMade", Unwritable::folderThatCannotBeMade, "cannot be saved in" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
