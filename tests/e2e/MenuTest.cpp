/*
 * Drives the panel through its menu strip and judges the outcome from screen captures, window
 * titles and the settings file. The tests start the panel at full size first and stop if
 * panelWindow stays 0, since captures and clicks need a window at a known place. Expected pictures
 * are drawn in the test's own process and compared with the screen by counting differing pixels.
 * The panel reacts in another process, so results are polled for with a timeout rather than read
 * once.
 */
#include "dialogs/AboutWindow.h"
#include "platform/AudioSettings.h"
#include "support/EndToEndTest.h"
#include "support/PixelDifference.h"
#include "support/RateReadOut.h"

namespace
{
/** The panel at full size at a known place, driven through its menu strip as a user does. */
class Menus : public EndToEndTest
{
protected:
    /** The face the panel's text would have if it took the font the system offers it. */
    static juce::Typeface::Ptr loadOtherFont()
    {
        juce::MemoryBlock data;
        juce::File (PELVANO_OTHER_FONT).loadFileAsData (data);
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    // Built with the fixture, before a panel runs, so it relies on the panel later opening at the
    // fixed full-size place.
    RateReadOut readOut { windows, onScreen (0, 0) };
};

TEST_F (Menus, ChoosingASampleRateInTheConfigMenuShowsItInTheReadOut)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    const auto at48k = RateReadOut::draw ("Sample Rate: 48000 Hz");
    const auto at96k = RateReadOut::draw ("Sample Rate: 96000 Hz");
    // Without this guard, a read-out still showing 48000 could pass for the 96000 picture further
    // down.
    ASSERT_GT (countDifferentPixels (at48k, at96k), 20) << "the two read-outs can be told apart";
    // Seeing the old rate first makes the later match proof of a change.
    EXPECT_TRUE (readOut.waitFor (at48k, 10000)) << "the interface starts at 48000 Hz";

    ASSERT_TRUE (menuStrip().chooseSampleRate (96000));

    EXPECT_TRUE (readOut.waitFor (at96k, 5000));
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "sample-rate-96000");
}

TEST_F (Menus, TheReadOutIsDrawnInThePanelsOwnTypefaceNotInTheFontTheSystemOffers)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    const auto inOwnFace = RateReadOut::draw ("Sample Rate: 48000 Hz");
    const auto inOtherFace = RateReadOut::draw ("Sample Rate: 48000 Hz", loadOtherFont());
    ASSERT_GT (countDifferentPixels (inOwnFace, inOtherFace), 20) << "the two faces can be told apart";

    EXPECT_TRUE (readOut.waitFor (inOwnFace, 10000))
        << countDifferentPixels (readOut.shown(), inOwnFace) << " pixels off the panel's own face, "
        << countDifferentPixels (readOut.shown(), inOtherFace) << " off the other";
}

TEST_F (Menus, HelpAboutOpensTheAboutWindowBelowThePanelsTopAndItsCloseButtonClosesIt)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    // Menus count from 0, File being 0, so 2 is Help. The first Down lands on the first entry.
    ASSERT_TRUE (menuStrip().choose (2, { "Down", "Return" }));
    const auto about = windows.waitForWindow ("About Pelvano", 10000);
    ASSERT_NE (about, 0u);

    const auto bounds = windows.getBounds (about);
    // With the panel at 120 90, the window has to open at 120 140.
    EXPECT_EQ (bounds, juce::Rectangle<int> (fullSizeX, fullSizeY + 50, 531, 212));

    // With no window manager nothing raises a newly shown window; do what one would.
    ASSERT_TRUE (xdotool ({ "windowraise", juce::String ((juce::int64) about) }));
    AboutWindow content (windowTitle);
    const auto expected = content.createComponentSnapshot (content.getLocalBounds());
    // Up to one percent of the pixels may differ: for 531 by 212 that is 112572 / 100, so a count
    // below 1125 passes.
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return countDifferentPixels (windows.capture (bounds), expected) < expected.getWidth() * expected.getHeight() / 100; },
                                  10000))
        << "the About window shows its picture, title and button";
    saveScreenshot (windows.capture (bounds), "about");

    // The click lands 140 across and 179 down inside the window, at 260 319 on the screen for a
    // window at 120 140.
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (bounds.getX() + 116 + 24), juce::String (bounds.getY() + 171 + 8), "click", "1" }));
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return windows.findWindows ("About Pelvano").isEmpty(); },
                                  5000))
        << "the CLOSE button hides the window";
}

TEST_F (Menus, FileSoundSettingsWithNoSettingsProgramInstalledSaysSoInAnAlert)
{
    // A settings program this machine has is hidden from the panel: in a mount namespace of its
    // own, where an empty file that cannot be run lies over it.
    juce::StringArray installed;

    // Only programs that exist are collected: a bind mount needs an existing target, and under sh
    // -e a failed mount would end the shell before it reached the panel.
    for (const auto& program : platform::getAudioSettingsPrograms())
        if (juce::File (program.path).exists())
            installed.add (program.path);

    if (! installed.isEmpty())
        panelLauncher = { "/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-ec",
                          "for program in " + installed.joinIntoString (" ") + "; do mount --bind /dev/null \"$program\"; done; exec \"$@\"",
                          "hide-settings-programs" };

    // The launcher has to be set before this start. Its last word becomes the shell's $0, so "$@"
    // holds just the command that follows it.
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    // File: Always on top, Sound Settings, Exit.
    ASSERT_TRUE (menuStrip().choose (0, { "Down", "Down", "Return" }));
    const auto alert = windows.waitForWindow ("Sound Settings", 10000);
    ASSERT_NE (alert, 0u) << "the user is told instead of nothing happening";
    saveScreenshot (windows.capture (windows.getBounds (alert)), "no-sound-settings");
}

TEST_F (Menus, FileExitSavesAndQuitsWithExitCodeZero)
{
    auto& panel = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    // With the file gone, whatever is read at the end was written after this point.
    getSettingsFile().deleteFile();

    // File: Always on top, Sound Settings, Exit.
    ASSERT_TRUE (menuStrip().choose (0, { "Down", "Down", "Down", "Return" }));

    EXPECT_EQ (panel.waitForExit (30000), std::optional<int> (0));
    // Only the first four numbers are compared, so the stored value may go on after them. A
    // missing key becomes an empty string and fails.
    EXPECT_TRUE (readSetting ("WindowPosition").value_or ("").startsWith ("120 90 748 608"));
    EXPECT_EQ (readSetting ("link12"), juce::String ("true")) << "the panel state is stored on the way out";
}
} // namespace
