#include "state/SettingsSaver.h"
#include "state/PanelSettings.h"
#include "support/MessageLoop.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

namespace
{
TEST (SettingsSaver, WritesTheFileThreeSecondsAfterTheLastChangeNotTheFirst)
{
    const ScopedSettingsFolder folder;
    juce::PropertiesFile settings (createSettingsOptions());
    const SettingsSaver saver (settings);
    const auto file = folder.getSettingsFile();

    // A change every half second for longer than the delay: a countdown from the first change
    // would have written the file while they were still coming.
    constexpr int changes = 10, millisecondsApart = 500;
    static_assert (changes * millisecondsApart > SettingsSaver::millisecondsBeforeSaving);

    for (int i = 0; i < changes; ++i)
    {
        settings.setValue ("CH12Left", -1.0 - i);
        pumpMessages (millisecondsApart);
        ASSERT_FALSE (file.existsAsFile()) << "written " << (i + 1) * millisecondsApart << " ms after the first change";
    }

    EXPECT_TRUE (pumpUntil ([&]
                            { return file.existsAsFile(); },
                            10000));
    const auto xml = juce::parseXMLIfTagMatches (file, "PROPERTIES");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "CH12Left")->getDoubleAttribute ("val"), -1.0 - (changes - 1));
}
} // namespace
