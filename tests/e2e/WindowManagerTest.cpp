/*
 * Runs the panel under a live openbox, so that what is checked is the outcome of the panel and a
 * window manager acting on each other. The fixture adds the manager to the end-to-end set-up, and
 * the tests then ask for changes through window requests, pointer drags, menu keys or signals.
 * Results are read back from the X windows, the settings file or shared memory. As the manager
 * acts in its own time, most checks poll with a timeout, and geometry counts only once it has held
 * still for a second. Every test needs panelWindow filled by a start helper before it looks at the
 * window.
 */
#include "support/WindowManager.h"
#include "support/EndToEndTest.h"
#include "support/SharedMemoryLeftovers.h"

#include <csignal>

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to stand in Point's own namespace;
// a failed comparison of two points then prints their coordinates.
inline void PrintTo (const Point<int>& point, std::ostream* os)
{
    *os << point.toString();
}
} // namespace juce

namespace
{
/** The panel under a real window manager, as on a desktop. */
class UnderAWindowManager : public EndToEndTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the manager is started on the fixture's server and with the
        // HOME of its environment.
        EndToEndTest::SetUp();
        windowManager = std::make_unique<WindowManager> (server, juce::File (makeEnvironment()["HOME"]));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // manager.
        ASSERT_TRUE (windowManager->isRunning()) << "openbox did not take the screen";
    }

    XWindowId startAndWaitForWindow()
    {
        // Stores the id as well as returning it, since steadyBounds() and the tests read
        // panelWindow; 0 means no window came.
        return panelWindow = startPanelAndWaitForWindow();
    }

    /** The bounds the window keeps over a second; nothing if they change meanwhile. */
    std::optional<juce::Rectangle<int>> steadyBounds() const
    {
        const auto first = windows.getBounds (panelWindow);

        // Twenty samples 50 ms apart make up the second. One call therefore blocks that long when
        // the window is still, and a change undone between two samples goes unnoticed.
        for (int i = 0; i < 20; ++i)
        {
            juce::Thread::sleep (50);

            if (windows.getBounds (panelWindow) != first)
                return std::nullopt;
        }

        return first;
    }

    /** A drag at a hand's pace: the manager takes the press as the start of a resize only once
        it has seen the pointer over its grip. */
    bool dragSlowly (juce::Point<int> from, juce::Point<int> to) const
    {
        // The whole drag is one xdotool command line, with the pauses inside it, so starting
        // processes adds no delay between the moves.
        juce::StringArray arguments { "mousemove", juce::String (from.x), juce::String (from.y), "sleep", "0.2", "mousedown", "1", "sleep", "0.2" };
        constexpr int steps = 10;

        for (int i = 1; i <= steps; ++i)
        {
            // Multiplying before dividing matters in whole numbers: for a drag of (250, 40), step
            // 3 gives (750, 120) / 10 = (75, 12), whereas i / steps alone would be 0 until the
            // last step. Step 10 lands exactly on the target.
            const auto at = from + (to - from) * i / steps;
            arguments.addArray ({ "mousemove", juce::String (at.x), juce::String (at.y), "sleep", "0.05" });
        }

        arguments.addArray ({ "sleep", "0.2", "mouseup", "1" });
        return xdotool (arguments);
    }

    // Outer sizes with the 24-pixel menu strip included: 608 - 24 = 584 and 316 - 24 = 292, so the
    // contents halve exactly while the window's height does not.
    static inline const juce::Point<int> smallest { 374, 316 }, largest { 748, 608 };

    // As a member of the derived class it is destroyed before anything the base fixture holds,
    // though after TearDown.
    std::unique_ptr<WindowManager> windowManager;
};

TEST_F (UnderAWindowManager, TheSizeHintsAreThePanelsOwnLimits)
{
    ASSERT_NE (startAndWaitForWindow(), 0u);

    const auto [minimum, maximum] = windows.getSizeLimits (panelWindow);
    EXPECT_EQ (minimum, smallest);
    EXPECT_EQ (maximum, largest);
}

TEST_F (UnderAWindowManager, MaximisingEndsOnceAtTheLargestSize)
{
    ASSERT_NE (startAndWaitForWindow(), 0u);

    windows.requestMaximise (panelWindow);
    // The panel opens at its largest size already, so its size says nothing until the manager has
    // taken the request (on a loaded machine that can be more than the second the size is watched).
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.isMaximised (panelWindow); },
                                       10000))
        << "the window manager never took the request";
    std::optional<juce::Rectangle<int>> settled;
    // Each try can take a second inside steadyBounds(), so the timeout allows about ten. The value
    // is tested before it is read, as a moving window yields none.
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return (settled = steadyBounds()).has_value() && settled->getWidth() == largest.x; },
                                       10000))
        << "the window never settled at full size: " << windows.getBounds (panelWindow).toString();

    EXPECT_EQ (windows.getBounds (panelWindow).getWidth(), largest.x);
    EXPECT_EQ (windows.getBounds (panelWindow).getHeight(), largest.y);
    juce::StringArray seen;

    // Watches for another second after settling and collects each distinct geometry, so a window
    // that swings between sizes fails with all of them named.
    for (int i = 0; i < 20; ++i)
    {
        seen.addIfNotAlreadyThere (windows.getBounds (panelWindow).toString());
        juce::Thread::sleep (50);
    }

    EXPECT_EQ (seen.size(), 1) << "the geometry still changes: " << seen.joinIntoString (" | ");
    saveScreenshot (windows.capture (server.getScreenBounds()), "maximised-under-openbox");
}
TEST_F (UnderAWindowManager, ACornerDragKeepsTheContentsAspectWithinTheLimits)
{
    ASSERT_NE (startAndWaitForWindow(), 0u);
    const auto before = windows.getBounds (panelWindow);

    // The grip at the right end of the frame's handle, just below the window.
    const juce::Point<int> corner (before.getRight() - 10, before.getBottom() + 2);
    // The pull is far flatter than the contents (40 / 250 against 584 / 748), so the right aspect
    // cannot come from the pointer's path alone.
    ASSERT_TRUE (dragSlowly (corner, corner + juce::Point<int> (250, 40)));

    std::optional<juce::Rectangle<int>> after;
    // Bounds equal to the old ones are refused because the window is also steady before the
    // manager has acted on the drag.
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return (after = steadyBounds()).has_value() && *after != before; },
                                       10000))
        << "the drag did not resize the window";

    EXPECT_GT (after->getWidth(), before.getWidth());
    EXPECT_LE (after->getWidth(), largest.x);
    // Only the contents keep the aspect, so the strip comes off first. The tolerance allows for
    // whole pixels: at a width of 748 it is about 3.7 pixels of height.
    EXPECT_NEAR ((double) (after->getHeight() - menuStripHeight) / after->getWidth(), 584.0 / 748.0, 0.005) << after->toString();
    saveScreenshot (windows.capture (server.getScreenBounds()), "corner-resized-under-openbox");
}

TEST_F (UnderAWindowManager, TheCloseRequestEndsThePanelWithItsStateSaved)
{
    auto& panel = restartPanel();
    ASSERT_NE (panelWindow, 0u);

    windows.requestClose (panelWindow);
    // Comparing with a filled optional fails on a timeout as well as on a non-zero exit code.
    EXPECT_EQ (panel.waitForExit (15000), std::optional<int> (0));
    EXPECT_TRUE (readSetting ("WindowPosition").has_value());
}
TEST_F (UnderAWindowManager, AKilledPanelLeavesNoWindowImageInSharedMemory)
{
    auto& panel = restartPanel();
    ASSERT_NE (panelWindow, 0u);
    // Without a count above zero while the panel lives, the zero at the end would prove nothing.
    ASSERT_GT (countSharedMemoryLeftBy (panel.getPid()), 0) << "the window's image is in shared memory";

    // SIGKILL cannot be caught, so none of the panel's own clean-up code runs.
    panel.sendSignal (SIGKILL);
    ASSERT_TRUE (panel.waitForExit (10000).has_value());
    EXPECT_EQ (countSharedMemoryLeftBy (panel.getPid()), 0);
}

TEST_F (UnderAWindowManager, AlwaysOnTopKeepsTheWindowAndItsPlaceAndTheManagerKeepsItAbove)
{
    ASSERT_NE (startAndWaitForWindow(), 0u);
    ASSERT_TRUE (waitForControls (panelWindow));
    const auto before = windows.getBounds (panelWindow);

    // The same menu choice toggles the setting, so the order relies on the panel starting with it
    // off.
    for (const auto above : { true, false })
    {
        SCOPED_TRACE (above ? "switched on" : "switched off");
        ASSERT_TRUE (menuStrip().choose (0, { "Down", "Return" }));

        EXPECT_TRUE (WindowProbe::waitFor ([&]
                                           { return windows.isKeptAbove (panelWindow) == above; },
                                           5000));
        // Compares ids, not just the count: a window that was closed and made again would have
        // another id.
        EXPECT_EQ (windows.findWindows (windowTitle), juce::Array<XWindowId> (panelWindow)) << "the window was made again";
        EXPECT_EQ (steadyBounds(), std::optional<juce::Rectangle<int>> (before)) << "the window moved";

        if (above)
            saveScreenshot (windows.capture (server.getScreenBounds()), "always-on-top-under-openbox");
    }
}

TEST_F (UnderAWindowManager, ASecondStartBringsAMinimisedPanelBack)
{
    ASSERT_NE (startAndWaitForWindow(), 0u);
    windows.requestMinimise (panelWindow);
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.isMinimised (panelWindow); },
                                       5000));

    // The first panel is still running, and panelWindow keeps pointing at its window.
    auto& second = startPanel();
    EXPECT_EQ (second.waitForExit (15000), std::optional<int> (0)) << "the second start did not hand over";

    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return ! windows.isMinimised (panelWindow) && windows.findWindows (windowTitle).size() == 1; },
                                       5000))
        << "the panel stayed minimised";
    // The manager draws the frame first: the light menu strip shows once the panel is on screen again.
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       {
                                           const auto strip = windows.capture (windows.getBounds (panelWindow).withHeight (menuStripHeight));
                                           // An invalid capture counts as not ready yet; otherwise
                                           // the strip's centre pixel decides, on a brightness
                                           // scale of 0 to 1.
                                           return strip.isValid() && strip.getPixelAt (strip.getWidth() / 2, strip.getHeight() / 2).getBrightness() > 0.7f; },
                                       5000))
        << "the panel came back without its picture";
    saveScreenshot (windows.capture (server.getScreenBounds()), "second-start-under-openbox");
}
} // namespace
