#include "support/EndToEndTest.h"

#include <csignal>
#include <iostream>

namespace
{
const juce::StringArray muteKeys { "mute1", "mute2", "mute3", "mute4", "mute5", "mute6", "mute7", "mute8", "muteMasterL", "muteMasterR" };

/** The real panel, killed with SIGKILL at random moments while the user clicks its mutes. */
class KilledPanel : public EndToEndTest
{
protected:
    bool clickMute5() const
    {
        // mute5 in the artwork's coordinates, on the panel opened at its full size.
        return xdotool ({ "mousemove", juce::String (fullSizeX + 306), juce::String (fullSizeY + menuStripHeight + 464), "click", "1" });
    }

    /** Why the file is not a complete settings file written by the panel; empty when it is one. */
    juce::String findDamage() const
    {
        const auto xml = juce::parseXMLIfTagMatches (getSettingsFile(), "PROPERTIES");

        if (xml == nullptr)
            return "not a complete settings file";

        juce::StringArray mutesFound;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto key = value->getStringAttribute ("name");

            if (! value->hasAttribute ("val"))
                return key + " has no value";

            if (muteKeys.contains (key))
            {
                mutesFound.add (key);

                if (value->getStringAttribute ("val") != "true" && value->getStringAttribute ("val") != "false")
                    return key + " holds " + value->getStringAttribute ("val");
            }
        }

        // The mute handler stores all ten at once, so a file holds none of them or all of them.
        return mutesFound.isEmpty() || mutesFound.size() == muteKeys.size() ? juce::String() : "only some mute keys";
    }
};

TEST_F (KilledPanel, FiftyKillsAtRandomMomentsAlwaysLeaveACompleteSettingsFile)
{
    constexpr int runs = 50;
    juce::Random random (11);
    int runsThatChangedTheFile = 0;
    auto* process = &startPanelAtFullSize();

    for (int run = 0; run < runs; ++run)
    {
        if (run > 0)
            process = &restartPanel();

        ASSERT_NE (panelWindow, 0u) << "run " << run;
        const auto before = getSettingsFile().loadFileAsString();

        // Clicks and the 3 s delayed save both fall anywhere in the window before the kill.
        for (int click = random.nextInt ({ 1, 4 }); --click >= 0;)
        {
            ASSERT_TRUE (clickMute5());
            juce::Thread::sleep (random.nextInt (1500));
        }

        juce::Thread::sleep (random.nextInt (3500));
        process->sendSignal (SIGKILL);
        ASSERT_TRUE (process->waitForExit (10000).has_value());

        EXPECT_EQ (findDamage(), juce::String()) << "run " << run;

        if (getSettingsFile().loadFileAsString() != before)
            ++runsThatChangedTheFile;
    }

    std::cout << "[ figure   ] kills: " << runs << ", of which the file changed in " << runsThatChangedTheFile << std::endl;
    RecordProperty ("runsThatChangedTheFile", runsThatChangedTheFile);
    EXPECT_GT (runsThatChangedTheFile, 0) << "no kill came after a save, so none tested the write";
}
} // namespace
