#include "panel/PanelBackgrounds.h"
#include "rig/AlsaRig.h"
#include "rig/SystemBusRig.h"
#include "rig/UsbTestbed.h"
#include "support/EndToEndTest.h"

#include <csignal>

namespace
{
constexpr int livenessTimeoutMs = 15000;

// A quit may take long on a loaded machine under the sanitizers (the leak check runs at exit).
constexpr int quitTimeoutMs = 60000;

// Places in the artwork of a full-size panel.
const juce::Rectangle<int> ch2KnobAtTop { 97, 92, 20, 16 };  // the right fader of pair 1/2 at 0 dB
const juce::Rectangle<int> ch5KnobAtTop { 327, 92, 20, 16 }; // the left fader of pair 5/6 at 0 dB

/** The real panel on the Linux machine over the rig: the rig's two sound cards, the Pelvano in
    the USB testbed, and a system bus with logind's stand-in. */
class LinuxPanel : public EndToEndTest
{
protected:
    LinuxPanel()
    {
        machineChoice = "linux";
    }

    ~LinuxPanel() override
    {
        rigRoot.deleteRecursively();
    }

    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_TRUE (UsbTestbed::isInMockEnvironment()) << "the test must run under umockdev's preload";
        ASSERT_TRUE (bus.isRunning()) << "the private system bus with its logind stand-in did not start";

        for (const auto& part : { alsa.getEnvironment(), usb.getEnvironment(), bus.getEnvironment() })
            extraEnvironment.insert (part.begin(), part.end());

        usb.plugPelvano (AlsaRig::pelvanoCardIndex);
    }

    void startPanelOnRig()
    {
        panel = &startPanelAtFullSize();
        ASSERT_NE (panelWindow, 0u);
        ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls did not show";
    }

    bool waitForDb (const std::string& card, int channel, const std::function<bool (float)>& condition) const
    {
        return WindowProbe::waitFor ([&]
                                     {
                                         const auto decibels = alsa.readDb (card, channel);
                                         return decibels.has_value() && condition (*decibels); },
                                     livenessTimeoutMs);
    }

    bool waitForLock (bool held) const
    {
        return WindowProbe::waitFor ([&]
                                     {
                                         const auto holders = bus.listInhibitors();
                                         return holders.has_value() && (std::count (holders->begin(), holders->end(), "Pelvano") == 1) == held; },
                                     livenessTimeoutMs);
    }

    void setWithAmixer (const juce::String& volumes) const
    {
        ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "--", volumes }), 0);
    }

    PanelProcess* panel = nullptr;
    juce::File rigRoot { juce::File::createTempFile ("pelvano-linux-panel") };
    AlsaRig alsa { rigRoot.getChildFile ("alsa") };
    UsbTestbed usb;
    SystemBusRig bus { rigRoot.getChildFile ("bus") };
};

TEST_F (LinuxPanel, AFaderDragChangesTheCardsControlAndLeavesTheOtherCardAlone)
{
    startPanelOnRig();

    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));

    EXPECT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels < -1.0f; }));
    EXPECT_TRUE (waitForDb ("pelvano", 1, [this] (float decibels)
                            { return decibels == alsa.readDb ("pelvano", 0); }))
        << "the linked right fader moved with it";
    EXPECT_EQ (alsa.readDb ("desk", 0), 0.0f);
    EXPECT_EQ (alsa.readDb ("desk", 1), 0.0f);
}

TEST_F (LinuxPanel, AnAmixerChangeOnOneChannelMovesThatFaderAlone)
{
    startPanelOnRig();
    ASSERT_FALSE (showsOnlyArtwork (ch5KnobAtTop, getUnlitBackground()));

    setWithAmixer ("0dB,0dB,0dB,0dB,-20dB,0dB,0dB,0dB");

    EXPECT_TRUE (waitForArtwork (ch5KnobAtTop, getUnlitBackground(), true)) << "the CH5 knob left the top of its track";
    EXPECT_FALSE (showsOnlyArtwork (ch1KnobAtTop, getUnlitBackground())) << "CH1 stays";
    EXPECT_EQ (alsa.readDb ("pelvano", 4), -20.0f) << "the panel wrote nothing back";
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "linux-rig-amixer-channel-5");
}

TEST_F (LinuxPanel, AMuteClickDrivesBothLinkedChannelsToTheFloor)
{
    startPanelOnRig();

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3", LINK of 3/4 on

    EXPECT_TRUE (waitForDb ("pelvano", 2, [] (float decibels)
                            { return decibels == -63.5f; }));
    EXPECT_TRUE (waitForDb ("pelvano", 3, [] (float decibels)
                            { return decibels == -63.5f; }));
    EXPECT_EQ (alsa.readDb ("pelvano", 0), 0.0f);
}

TEST_F (LinuxPanel, RemovalHidesTheControlsAndANewArrivalGetsTheStoredFaders)
{
    startPanelOnRig();
    setWithAmixer ("-30dB,0dB");
    ASSERT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel followed the change";

    usb.unplugPelvano();
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the controls hid";

    // The interface comes back as it left the factory.
    setWithAmixer ("0dB,0dB,0dB,0dB,0dB,0dB,0dB,0dB");
    usb.plugPelvano (AlsaRig::pelvanoCardIndex);

    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls came back";
    EXPECT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels == -30.0f; }))
        << "the panel wrote its stored state back";
}

TEST_F (LinuxPanel, LetsTheComputerSleepAndTakesANewLockAfterTheWake)
{
    startPanelOnRig();
    ASSERT_TRUE (waitForLock (true));

    ASSERT_TRUE (bus.prepareForSleep (true));
    EXPECT_TRUE (waitForLock (false)) << "the panel allowed the sleep";

    ASSERT_TRUE (bus.prepareForSleep (false));
    EXPECT_TRUE (waitForLock (true)) << "a new lock for the next sleep";

    setWithAmixer ("-12dB");
    EXPECT_TRUE (waitForArtwork (ch1KnobAtTop, getUnlitBackground(), true)) << "the panel works on after the wake";
}

TEST_F (LinuxPanel, KeepsRunningWhenTheCardVanishesDuringAWrite)
{
    startPanelOnRig();

    alsa.removeCard ("pelvano");
    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200)));
    ASSERT_TRUE (drag (onScreen (77, 200), onScreen (77, 150)));

    EXPECT_TRUE (panel->isRunning());
    // SIGTERM quits as Exit does. (Under a heavy load a close request sent to the window was seen
    // to go unanswered, the panel idle and its window up.)
    panel->sendSignal (SIGTERM);
    EXPECT_EQ (panel->waitForExit (quitTimeoutMs), std::optional<int> (0)) << "the panel quits as usual";
}

//==============================================================================
class LinuxPanelWithoutSystemBus : public LinuxPanel
{
protected:
    void SetUp() override
    {
        LinuxPanel::SetUp();
        extraEnvironment["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + rigRoot.getChildFile ("no-bus").getFullPathName().toStdString();
    }
};

TEST_F (LinuxPanelWithoutSystemBus, StartsAndDrivesTheCard)
{
    startPanelOnRig();

    setWithAmixer ("0dB,-20dB");
    EXPECT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), true)) << "the CH2 knob left the top of its track";

    // SIGTERM quits as Exit does. (Under a heavy load a close request sent to the window was seen
    // to go unanswered, the panel idle and its window up.)
    panel->sendSignal (SIGTERM);
    EXPECT_EQ (panel->waitForExit (quitTimeoutMs), std::optional<int> (0)) << "the panel quits as usual";
}
} // namespace
