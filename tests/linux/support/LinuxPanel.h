#pragma once

#include "rig/AlsaRig.h"
#include "rig/SystemBusRig.h"
#include "rig/UsbTestbed.h"
#include "support/EndToEndTest.h"

/** The real panel on the Linux machine over the rig: the rig's two sound cards, the Pelvano in
    the USB testbed, and a system bus with logind's stand-in. No PipeWire session is there
    unless a test brings one. */
class LinuxPanel : public EndToEndTest
{
protected:
    explicit LinuxPanel (AlsaRig::PelvanoLayout layout = {});
    ~LinuxPanel() override;

    void SetUp() override;

    /** Starts the panel at full size and waits until its controls show. */
    void startPanelOnRig();

    /** Waits until amixer reads a channel's volume (from 0) that satisfies the condition. */
    bool waitForDb (const std::string& card, int channel, const std::function<bool (float)>& condition) const;

    /** Waits until logind's stand-in lists the panel's inhibitor lock, or no longer does. */
    bool waitForLock (bool held) const;

    /** Sets the Pelvano's channels with amixer, as another program would. */
    void setWithAmixer (const juce::String& volumes) const;

    /** Closes the panel's window as its close button does; the exit code, if the panel ended. */
    std::optional<int> closeThePanel() const;

    static constexpr int livenessTimeoutMs = 15000;

    // A quit may take long on a loaded machine under the sanitizers (the leak check runs at exit).
    static constexpr int quitTimeoutMs = 60000;

    PanelProcess* panel = nullptr;
    juce::File rigRoot { juce::File::createTempFile ("pelvano-linux-panel") };
    AlsaRig alsa;
    UsbTestbed usb;
    SystemBusRig bus { rigRoot.getChildFile ("bus") };
};
