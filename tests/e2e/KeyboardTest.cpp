/*
 * Drives the running panel with real key presses and checks the result from outside: in window
 * shots, in the volumes the simulator reports, and in the settings left after exit. A test first
 * calls startOnSimulator, which sets the window and process that the other helpers use, then
 * clicks the background so that Tab starts from a known place. Because keys take effect some time
 * later, expected results are polled for up to the timeout. Settings are read back only after
 * closeAndWait has seen the process end.
 */
#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"

namespace
{
constexpr int timeoutMs = 15000;

// Every control's bounds in the artwork of a full-size panel, in Tab's reading order.
juce::Array<juce::Rectangle<int>> controlsInReadingOrder()
{
    // Five groups of two faders and three keys make 25 controls, so a control's index is 5 * group
    // + place: 0 is pair 1/2's left fader, 6 is 3/4's right fader, 20 is the master's left fader
    // and 24 the last key. The tests count their Tabs by these indices.
    const int groupLefts[] { 65, 195, 325, 455, 633 };
    const juce::Rectangle<int> keys[5][3] {
        { { 27, 450, 37, 34 }, { 64, 450, 53, 31 }, { 117, 449, 36, 34 } },
        { { 159, 450, 35, 31 }, { 193, 450, 53, 32 }, { 247, 450, 37, 32 } },
        { { 288, 447, 36, 35 }, { 325, 447, 52, 38 }, { 376, 447, 38, 35 } },
        { { 418, 449, 35, 34 }, { 455, 450, 52, 32 }, { 506, 450, 37, 34 } },
        { { 595, 450, 36, 34 }, { 633, 449, 52, 34 }, { 686, 449, 36, 37 } },
    };

    juce::Array<juce::Rectangle<int>> controls;

    for (int g = 0; g < 5; ++g)
    {
        controls.add ({ groupLefts[g], 84, 25, 321 });
        controls.add ({ groupLefts[g] + 30, 84, 25, 321 });

        for (const auto& key : keys[g])
            controls.add (key);
    }

    return controls;
}

// A place of the artwork that no control covers: the maker's logo.
const juce::Point<int> background { 70, 530 };

/** The panel on a simulator of its own, used from the keyboard. */
class Keyboard : public EndToEndTest
{
protected:
    Keyboard() { machineChoice = {}; }

    // The simulator must answer before the panel starts, and the settings must be written before
    // the restart that reads them. It returns void because GoogleTest's ASSERT macros need that.
    void startOnSimulator (const juce::StringPairArray& settings = {})
    {
        startProgram (PELVANO_HW_PATH, { "serve" });
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return runHw ({ "status" }) == 0; },
                                           timeoutMs));

        auto values = settings;
        // Set after the caller's values, so it replaces a position among them. 748 by 608 is the
        // artwork's 748 by 584 with 24 for the menu strip; at this size the control rectangles fit
        // the shot without scaling.
        values.set ("WindowPosition", juce::String (fullSizeX) + " " + juce::String (fullSizeY) + " 748 608");
        writeSettings (values);
        panel = &restartPanel();
        ASSERT_NE (panelWindow, 0u);
    }

    bool keys (const juce::StringArray& names) const
    {
        // xdotool takes its options before the key names: Tab becomes "key --delay 60 Tab".
        auto arguments = names;
        arguments.insert (0, "key");
        arguments.insert (1, "--delay");
        arguments.insert (2, "60");
        return xdotool (arguments);
    }

    std::vector<double> volumes() const
    {
        juce::String output;
        std::vector<double> values;

        // A failed query gives an empty list, which equals no expected set of eight, so a polling
        // caller simply tries again.
        if (runHw ({ "status" }, &output) != 0)
            return values;

        const auto status = juce::JSON::parse (output);

        if (const auto* list = status["volume_db"].getArray())
            for (const auto& value : *list)
                values.push_back ((double) value);

        return values;
    }

    bool waitForVolumes (const std::vector<double>& expected) const
    {
        // Exact comparison of doubles works here because the expected levels are multiples of 0.5,
        // which binary holds exactly.
        return WindowProbe::waitFor ([&]
                                     { return volumes() == expected; },
                                     timeoutMs);
    }

    juce::Image shot() const
    {
        const auto window = windows.getBounds (panelWindow);
        // Cutting off the menu strip puts the artwork's origin at 0, 0, where the control
        // rectangles count from.
        return windows.capture (window).getClippedImage ({ 0, menuStripHeight, window.getWidth(), window.getHeight() - menuStripHeight });
    }

    /** How much of the band just outside a control shows the focus ring's light grey. */
    static double ringAround (const juce::Image& shot, juce::Rectangle<int> control)
    {
        const juce::Colour ring { 0xffd3d7dc };
        int inBand = 0, lit = 0;
        // The band is three pixels wide on each side. For a fader of 25 by 321 it is 31 * 327 - 25
        // * 321 = 2112 pixels, so ringedControl needs more than 528 of them lit.
        const auto outer = control.expanded (3);

        for (int y = outer.getY(); y < outer.getBottom(); ++y)
        {
            for (int x = outer.getX(); x < outer.getRight(); ++x)
            {
                // The control's own picture is left out, so light pixels inside it cannot pass for
                // a ring.
                if (control.contains (x, y))
                    continue;

                const auto p = shot.getPixelAt (x, y);
                ++inBand;

                // The three channel differences are summed: 19 off in each gives 57 and counts, 20
                // in each gives 60 and does not.
                if (std::abs (p.getRed() - ring.getRed()) + std::abs (p.getGreen() - ring.getGreen()) + std::abs (p.getBlue() - ring.getBlue()) < 60)
                    ++lit;
            }
        }

        return (double) lit / inBand;
    }

    /** The control the ring stands around, or -1 when none has it. */
    static int ringedControl (const juce::Image& shot)
    {
        const auto controls = controlsInReadingOrder();

        for (int i = 0; i < controls.size(); ++i)
            if (ringAround (shot, controls[i]) > 0.25)
                return i;

        return -1;
    }

    bool waitForRingAt (int index) const
    {
        return WindowProbe::waitFor ([&]
                                     { return ringedControl (shot()) == index; },
                                     timeoutMs);
    }

    void closeAndWait() const
    {
        // Exit code 0 is required as well as the exit itself, so a crash on closing fails the
        // test.
        windows.requestClose (panelWindow);
        ASSERT_EQ (panel->waitForExit (10000), std::optional<int> (0));
    }

    // A missing key becomes the text "nothing", which converts to 0.0 and so fails against the
    // non-zero levels expected by the callers.
    double stored (const juce::String& key) const { return readSetting (key).value_or ("nothing").getDoubleValue(); }

    PanelProcess* panel = nullptr;
};

TEST_F (Keyboard, TabWalksTheControlsInReadingOrderWithARingAroundTheFocusedOneAndWraps)
{
    startOnSimulator();
    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));
    EXPECT_EQ (ringedControl (shot()), -1) << "a click on the background focuses no control";

    const auto count = controlsInReadingOrder().size();

    // One Tab more than there are controls: the 26th has i = 25, and 25 % 25 = 0 expects the ring
    // back on the first fader. That leaves Shift+Tab to wrap backwards to 24.
    for (int i = 0; i <= count; ++i)
    {
        ASSERT_TRUE (keys ({ "Tab" }));
        ASSERT_TRUE (waitForRingAt (i % count)) << "Tab number " << i + 1;

        if (i == 0 || i == 3 || i == count - 1)
            saveScreenshot (shot(), "focus-ring-" + juce::String (i + 1));
    }

    ASSERT_TRUE (keys ({ "shift+Tab" }));
    EXPECT_TRUE (waitForRingAt (count - 1)) << "Shift+Tab goes back, from pair 1/2 to the master";
}

TEST_F (Keyboard, ReturnAndSpaceAfterAClickOnTheBackgroundChangeNothing)
{
    startOnSimulator();
    const auto before = volumes();
    ASSERT_EQ (before, std::vector<double> (8, 0.0));

    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));
    ASSERT_TRUE (keys ({ "Return", "space", "Return" }));
    EXPECT_EQ (ringedControl (shot()), -1) << "no control took the focus";

    // Long enough for the mutes' writes to have reached the interface, had there been any.
    juce::Thread::sleep (1000);
    EXPECT_EQ (volumes(), before);
    saveScreenshot (shot(), "stray-return");
    closeAndWait();

    // A mute that was never stored counts as off, the same as a stored "false".
    for (const auto* mute : { "mute5", "mute6", "mute1" })
        EXPECT_EQ (readSetting (mute).value_or ("false"), "false") << mute;
}

TEST_F (Keyboard, FaderKeysMoveTheInterfaceAndTheStoredFadersAsADragDoes)
{
    startOnSimulator();
    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));

    // Pair 1/2 is linked: both go down 12 dB and half a step; then 3/4's right fader to the floor.
    ASSERT_TRUE (keys ({ "Tab", "Page_Down", "Page_Down", "Down" }));
    // Two pages of 6 dB and one step of 0.5 dB make -12.5, on both channels although only the left
    // fader has the focus.
    ASSERT_TRUE (waitForVolumes ({ -12.5, -12.5, 0, 0, 0, 0, 0, 0 }));

    // Six Tabs lead from index 0 to index 6, past the right fader and three keys of pair 1/2 and
    // the left fader of 3/4.
    ASSERT_TRUE (keys ({ "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "End", "Home" }));
    ASSERT_TRUE (waitForVolumes ({ -12.5, -12.5, -63.5, -63.5, 0, 0, 0, 0 })) << "linked, and Home stays at the floor";
    saveScreenshot (shot(), "fader-keys");

    closeAndWait();
    EXPECT_EQ (stored ("CH12Left"), -12.5);
    EXPECT_EQ (stored ("CH12Right"), -12.5);
    EXPECT_EQ (stored ("CH34Left"), -63.5);
    EXPECT_EQ (stored ("CH34Right"), -63.5);
}

TEST_F (Keyboard, AKeyOnALinkedFaderAfterAMasterMoveKeepsThePairTogether)
{
    // Every channel at -20 dB, so that the master, which starts at the loudest, stands there too.
    juce::StringPairArray settings;

    for (const auto* group : { "CH12", "CH34", "CH56", "CH78" })
        for (const auto* side : { "Left", "Right" })
            settings.set (juce::String (group) + side, "-20.0");

    startOnSimulator (settings);
    ASSERT_TRUE (waitForVolumes (std::vector<double> (8, -20.0)));

    // Back from the background to the master's left fader, then 10 dB up: 6 and 8 half steps.
    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));
    // The first Shift+Tab lands on the last control, 24, and four more reach 20. From there -20 +
    // 6 + 8 * 0.5 = -10.
    ASSERT_TRUE (keys ({ "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "Page_Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up" }));
    ASSERT_TRUE (waitForVolumes (std::vector<double> (8, -10.0)));

    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));
    // The click drops the master's focus, so a single Tab reaches pair 1/2's left fader again.
    ASSERT_TRUE (keys ({ "Tab", "Up" }));
    EXPECT_TRUE (waitForVolumes ({ -9.5, -9.5, -10, -10, -10, -10, -10, -10 })) << "the partner moved with it, not to 0 dB";
}

/** The menu bar opened from the keyboard and walked to Help, whose second item shows the key map. */
struct MenuKeysCase
{
    const char* name;
    std::vector<const char*> keys;
};

class MenuKeys : public Keyboard,
                 public ::testing::WithParamInterface<MenuKeysCase>
{
};

TEST_P (MenuKeys, OpenTheMenuBarAndWalkItToTheKeyMap)
{
    startOnSimulator();
    ASSERT_TRUE (clickAt (onScreen (background.x, background.y)));

    ASSERT_TRUE (keys (juce::StringArray (GetParam().keys.data(), (int) GetParam().keys.size())));
    // The window is found by its title, so this text has to match the key map's.
    const auto keyMap = windows.waitForWindow ("Keyboard", timeoutMs);
    ASSERT_NE (keyMap, 0u) << "no key map window";
    saveScreenshot (windows.capture (windows.getBounds (keyMap)), juce::String ("key-map-") + GetParam().name);
}

// Both ways end on the same menu: two steps right from the first, or one step left, which wraps
// round to the last. The first argument is only a prefix, giving names such as Keyboard/MenuKeys
// for a test filter.
INSTANTIATE_TEST_SUITE_P (Keyboard,
                          MenuKeys,
                          ::testing::Values (MenuKeysCase { "F10ThenRightToHelp", { "F10", "Right", "Right", "Down", "Down", "Return" } },
                                             MenuKeysCase { "AltThenLeftToHelp", { "alt", "Left", "Down", "Down", "Return" } }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
