#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"

#include <csignal>

namespace
{
constexpr int livenessTimeoutMs = 30000;

class Lifecycle : public EndToEndTest
{
};

TEST_F (Lifecycle, OfTwoPanelsStartedAtTheSameMomentOneRunsAndTheOtherHandsOverAndEnds)
{
    // The two starts race differently each time; the one that runs is killed before the next pair.
    for (int pair = 0; pair < 10; ++pair)
    {
        SCOPED_TRACE ("pair " + std::to_string (pair));
        PanelProcess* const starts[] = { &startPanel(), &startPanel() };

        ASSERT_TRUE (WindowProbe::waitFor ([&]
                                           { return ! starts[0]->isRunning() || ! starts[1]->isRunning(); },
                                           livenessTimeoutMs))
            << "both panels stayed open";

        auto* const ended = starts[0]->isRunning() ? starts[1] : starts[0];
        auto* const running = ended == starts[0] ? starts[1] : starts[0];
        EXPECT_EQ (ended->waitForExit (0), std::optional<int> (0));
        EXPECT_NE (windows.waitForWindow (windowTitle, livenessTimeoutMs), 0u);
        EXPECT_TRUE (running->isRunning());
        EXPECT_EQ (windows.findWindows (windowTitle).size(), 1);

        running->sendSignal (SIGKILL);
        ASSERT_TRUE (running->waitForExit (10000).has_value());
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return windows.findWindows (windowTitle).isEmpty(); },
                                           livenessTimeoutMs));
    }
}

/** How the panel's environment lacks a display. */
struct MissingDisplay
{
    const char* name;
    std::function<void (PanelProcess::Environment&)> arrange;
};

void PrintTo (const MissingDisplay& missing, std::ostream* os)
{
    *os << missing.name;
}

class WithoutADisplay : public EndToEndTest, public ::testing::WithParamInterface<MissingDisplay>
{
};

TEST_P (WithoutADisplay, ThePanelSaysSoInOneLineAndEndsWithAnError)
{
    auto environment = makeEnvironment();
    GetParam().arrange (environment);
    auto& panel = startPanelIn (environment, PanelProcess::ErrorOutput::kept);

    const auto exitCode = panel.waitForExit (livenessTimeoutMs);
    const auto errorOutput = panel.readErrorOutput();
    ASSERT_TRUE (exitCode.has_value()) << "the panel runs on with no window";
    EXPECT_EQ (*exitCode, 1) << errorOutput;

    const auto ownLines = panel.readOwnErrorLines();
    ASSERT_EQ (ownLines.size(), 1) << errorOutput;
    EXPECT_TRUE (ownLines[0].contains ("display")) << ownLines[0];
}

INSTANTIATE_TEST_SUITE_P (Environments, WithoutADisplay,
                          ::testing::Values (MissingDisplay { "DISPLAY_names_no_X_server", [] (auto& environment)
                                                              { environment["DISPLAY"] = XServer::findNameWithNoServer().toStdString(); } },
                                             MissingDisplay { "no_DISPLAY", [] (auto& environment)
                                                              { environment.erase ("DISPLAY"); } }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

class Ending : public EndToEndTest
{
};

// A start at the full size never shows the pictures decoded for a first start's half size.
TEST_F (Ending, APanelStartedAtFullSizeLeavesNoPictureBehind)
{
    juce::StringPairArray values;
    values.set ("WindowPosition", "100 100 748 608");
    writeSettings (values);

    auto& panel = startPanelIn (makeEnvironment(), PanelProcess::ErrorOutput::kept);
    panelWindow = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (panelWindow, 0u) << "the panel's window did not appear";
    ASSERT_TRUE (waitForControls (panelWindow)) << "the controls never showed";

    panel.sendSignal (SIGTERM);
    EXPECT_EQ (panel.waitForExit (livenessTimeoutMs), std::optional<int> (0));
    EXPECT_FALSE (panel.readErrorOutput().contains ("Leaked objects")) << panel.readErrorOutput();
}

class QuitSignal : public EndToEndTest, public ::testing::WithParamInterface<int>
{
protected:
    // LINK 3/4 in the artwork, on the panel opened at its full size.
    const juce::Rectangle<int> link34 { 200, 455, 40, 22 };

    bool link34LooksLit (bool lit) const
    {
        const auto shot = windows.capture (windows.getBounds (panelWindow));
        return (distance (shot, getLitBackground(), link34) < distance (shot, getUnlitBackground(), link34)) == lit;
    }

    bool waitForLink34 (bool lit, int timeoutMs) const
    {
        return WindowProbe::waitFor ([&]
                                     { return link34LooksLit (lit); },
                                     timeoutMs);
    }

    /** Clicks LINK 3/4 until it shows off. Under load a click into a window that had just
        shown its controls was seen, once in some hundred runs, never to take effect; another
        click is tried only after the screen has had time to show the last one. */
    bool turnLink34Off() const
    {
        for (int attempt = 0; attempt < 5; ++attempt)
            if (clickAt (onScreen (link34.getCentreX(), link34.getCentreY())) && waitForLink34 (false, 5000))
                return true;

        return false;
    }
};

TEST_P (QuitSignal, EndsThePanelAsItsExitDoesAndTheChangeNotYetSavedIsStored)
{
    auto& panel = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    ASSERT_TRUE (waitForLink34 (true, livenessTimeoutMs)) << "the controls never showed";

    // A link's state reaches the file only when the panel stores its whole state, as at quit.
    ASSERT_TRUE (turnLink34Off());
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "link34-off-before-a-quit-signal");

    panel.sendSignal (GetParam());
    EXPECT_EQ (panel.waitForExit (livenessTimeoutMs), std::optional<int> (0));
    EXPECT_EQ (readSetting ("link34"), std::optional<juce::String> ("false"));
    EXPECT_EQ (readSetting ("link12"), std::optional<juce::String> ("true"));
}

INSTANTIATE_TEST_SUITE_P (Signals, QuitSignal, ::testing::Values (SIGTERM, SIGINT, SIGHUP), [] (const auto& info)
                          { return std::string (sigabbrev_np (info.param)); });
} // namespace
