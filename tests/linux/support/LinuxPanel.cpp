/*
 * Joins the sound cards, the USB testbed and the private system bus into one rig and runs the
 * panel as a separate process on it. SetUp merges the three environments and plugs in the
 * interface; startPanelOnRig then starts the panel and must come before closeThePanel, which uses
 * its process and window. The waiting methods poll the rig from outside the panel.
 */
#include "LinuxPanel.h"

#include "panel/PanelBackgrounds.h"
#include "support/RemoveFolder.h"

LinuxPanel::LinuxPanel (AlsaRig::PelvanoLayout layout) :
    alsa (rigRoot.getChildFile ("alsa"), std::move (layout))
{
    machineChoice = "linux";
}

LinuxPanel::~LinuxPanel()
{
    removeFolder (rigRoot);
}

void LinuxPanel::SetUp()
{
    EndToEndTest::SetUp();
    ASSERT_TRUE (UsbTestbed::isInMockEnvironment()) << "the test must run under umockdev's preload";
    ASSERT_TRUE (bus.isRunning()) << "the private system bus with its logind stand-in did not start";

    // insert keeps a value that is already there, so for a variable named twice the earlier part
    // wins.
    for (const auto& part : { alsa.getEnvironment(), usb.getEnvironment(), bus.getEnvironment() })
        extraEnvironment.insert (part.begin(), part.end());

    usb.plugPelvano (AlsaRig::pelvanoCardIndex);
}

void LinuxPanel::startPanelOnRig()
{
    panel = &startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    ASSERT_TRUE (waitForArtwork (ch2KnobAtTop, getUnlitBackground(), false)) << "the controls did not show";
    waitPastTheArrivalRestore();
}

bool LinuxPanel::waitForDb (const std::string& card, int channel, const std::function<bool (float)>& condition) const
{
    return WindowProbe::waitFor ([&]
                                 {
                                     // A failed reading counts as not yet and is tried again until
                                     // the time runs out.
                                     const auto decibels = alsa.readDb (card, channel);
                                     return decibels.has_value() && condition (*decibels); },
                                 livenessTimeoutMs);
}

bool LinuxPanel::waitForLock (bool held) const
{
    return WindowProbe::waitFor ([&]
                                 {
                                     const auto holders = bus.listInhibitors();
                                     // Held means exactly one lock named Pelvano. A list that
                                     // cannot be read satisfies neither wait.
                                     return holders.has_value() && (std::count (holders->begin(), holders->end(), "Pelvano") == 1) == held; },
                                 livenessTimeoutMs);
}

void LinuxPanel::setWithAmixer (const juce::String& volumes) const
{
    // The double dash ends the options, so a volume such as -10dB is not taken for one.
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "--", volumes }), 0);
}

std::optional<int> LinuxPanel::closeThePanel() const
{
    windows.requestClose (panelWindow);
    return panel->waitForExit (quitTimeoutMs);
}
