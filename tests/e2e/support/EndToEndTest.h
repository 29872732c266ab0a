#pragma once

#include "MenuStrip.h"
#include "PanelProcess.h"
#include "WindowProbe.h"
#include "XServer.h"

#include <gtest/gtest.h>

/** Fixture for tests that use the real panel binary under a private X server: a fresh home,
    settings and runtime folder per test, the panel's window, the pointer and the settings file.
*/
class EndToEndTest : public ::testing::Test
{
protected:
    EndToEndTest();

    /** On a server that tells programs this screen density, with a screen of that size. */
    explicit EndToEndTest (int serverDotsPerInch, juce::Point<int> screenSize = { 1280, 800 });
    ~EndToEndTest() override;

    void SetUp() override;

    static inline const juce::String windowTitle = "Pelvano v2.0.0.0";
    static constexpr int menuStripHeight = MenuStrip::height;

    /** Starts the panel; the process is owned by the fixture and killed at the end if still running. */
    PanelProcess& startPanel (const juce::StringArray& arguments = {});

    /** The environment the panel starts in: this test's display, home and private folders. */
    PanelProcess::Environment makeEnvironment() const;

    /** Starts the panel in an environment of the test's choice, owned like the others. */
    PanelProcess& startPanelIn (const PanelProcess::Environment& environment, PanelProcess::ErrorOutput errorOutput);

    /** Starts another binary of ours in the panel's environment, owned like the panel. */
    PanelProcess& startProgram (const juce::String& binary, const juce::StringArray& arguments);

    /** Runs pelvano-hw in the panel's environment and waits for it; its exit code, or -1. */
    int runHw (const juce::StringArray& arguments, juce::String* output = nullptr) const;

    /** Starts pelvanoctl in the panel's environment alone; the process is the caller's to wait for. */
    std::unique_ptr<juce::ChildProcess> startCtl (const juce::StringArray& arguments) const;

    /** Runs pelvanoctl in the panel's environment and waits for it; its exit code, or -1. */
    int runCtl (const juce::StringArray& arguments, juce::String* output = nullptr) const;

    /** Stores a full-size window at (fullSizeX, fullSizeY), starts the panel and waits for its
        window (kept in `panelWindow`) and for the interface to have arrived. */
    PanelProcess& startPanelAtFullSize();

    /** Soon after an arrival the panel answers another program's volume change with its own
        state (that program restoring what it saved): a test that plays another program changing
        volumes waits here, once the controls show, until that time is over. */
    static void waitPastTheArrivalRestore();

    /** Starts the panel again with the settings as they are; the window goes to `panelWindow`.
        Waits until the controls show, as they do once the interface has arrived. */
    PanelProcess& restartPanel();

    /** True when the panel's window, at whatever size, shows its controls over the artwork. */
    bool showsControls (XWindowId window) const;
    bool waitForControls (XWindowId window) const;

    /** True when an area of the full-size panel looks like the artwork there, as where no control
        covers it; the wait is for it to become so (shown) or to stop being so. */
    bool showsOnlyArtwork (juce::Rectangle<int> area, const juce::Image& artwork) const;
    bool waitForArtwork (juce::Rectangle<int> area, const juce::Image& artwork, bool shown) const;

    static constexpr int fullSizeX = 120, fullSizeY = 90;

    /** Where the knobs of channels 1, 2 and 5 sit at 0 dB, in the artwork of a full-size panel. */
    static inline const juce::Rectangle<int> ch1KnobAtTop { 67, 92, 20, 16 };
    static inline const juce::Rectangle<int> ch2KnobAtTop { 97, 92, 20, 16 };
    static inline const juce::Rectangle<int> ch5KnobAtTop { 327, 92, 20, 16 };

    /** A point of the artwork (base coordinates) on the screen of a full-size panel. */
    static juce::Point<int> onScreen (int x, int y) { return { fullSizeX + x, fullSizeY + menuStripHeight + y }; }

    bool clickAt (juce::Point<int> at) const;

    /** The menu strip of the panel's window, to walk as a user does. */
    MenuStrip menuStrip() const { return { server, windows, panelWindow }; }

    /** Mean colour distance between a shot of the full-size window and an image of the artwork,
        over a rectangle of the artwork. */
    static double distance (const juce::Image& shot, const juce::Image& artwork, juce::Rectangle<int> area);
    XWindowId panelWindow = 0;

    /** Starts the panel and waits for its window; fails the test if none appears. */
    XWindowId startPanelAndWaitForWindow (const juce::StringArray& arguments = {});

    juce::File getSettingsFile() const;
    void writeSettings (const juce::StringPairArray& values) const;
    void writeSettingsBytes (const juce::MemoryBlock& bytes) const;

    /** The stored value of a key; nothing when the file or the key is missing. */
    std::optional<juce::String> readSetting (const juce::String& key) const;

    /** Waits until the stored value of the key satisfies the condition. */
    bool waitForSetting (const juce::String& key, const std::function<bool (const std::optional<juce::String>&)>& condition, int timeoutMs) const;

    /** Runs xdotool against this test's display; true when it succeeded. */
    bool xdotool (const juce::StringArray& arguments) const;

    /** Presses at from, moves in steps to to, releases. */
    bool drag (juce::Point<int> from, juce::Point<int> to) const;

    XServer server;
    WindowProbe windows { server.getConnection() };

    /** The machine the programs started from now on run on ($PELVANO_MACHINE; empty leaves it
        unset, so that the panel takes the simulator when one answers). Tests ask for the
        simulated interface unless they say otherwise. */
    juce::String machineChoice = "simulated";

    /** More variables for the programs started from now on. */
    PanelProcess::Environment extraEnvironment;

    /** Where the panels started from now on write their stderr. */
    PanelProcess::ErrorOutput panelErrorOutput = PanelProcess::ErrorOutput::shared;

    /** A command (and its arguments) the panels started from now on run under; none when empty. */
    juce::StringArray panelLauncher;

private:
    juce::String getHwSocketPath() const;

    juce::File root;
    std::vector<std::unique_ptr<PanelProcess>> processes;
};
