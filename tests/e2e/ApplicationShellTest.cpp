/*
 * Runs the panel as a real program on a display and checks it from outside: the bounds of its
 * window, captured pixels, exit codes and the stored WindowPosition. A test that needs certain
 * settings writes them before it starts the panel, then waits for the window and acts on it
 * through xdotool or a close request. Since the panel answers in its own time, results are polled
 * with a time limit or read after the process has ended.
 */
#include "panel/PanelBackgrounds.h"
#include "support/EndToEndTest.h"

namespace
{
/** Share of pixels that differ from the expected image by more than a small tolerance. */
double mismatchRatio (const juce::Image& shown, const juce::Image& expected)
{
    int mismatches = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
    {
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto a = shown.getPixelAt (x, y);
            const auto b = expected.getPixelAt (x, y);

            // The three channel differences are summed: 2 + 2 + 2 = 6 still matches, 3 + 2 + 2 = 7
            // counts as a mismatch. Alpha is ignored.
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 6)
                ++mismatches;
        }
    }

    return (double) mismatches / (expected.getWidth() * expected.getHeight());
}

/** The position part of a stored window state (JUCE may append the frame after it). */
juce::String positionOf (const std::optional<juce::String>& windowState)
{
    juce::StringArray tokens;
    tokens.addTokens (windowState.value_or (""), " ", "");
    // Only x, y, width and height stay, so "120 90 748 608" followed by frame values compares
    // equal to the plain four. A missing setting becomes an empty string.
    tokens.removeRange (4, tokens.size());
    return tokens.joinIntoString (" ");
}

juce::StringPairArray storedPosition (const juce::String& position)
{
    juce::StringPairArray values;
    values.set ("WindowPosition", position);
    return values;
}

class ApplicationShell : public EndToEndTest
{
};

TEST_F (ApplicationShell, TheFirstStartOpensTheHalfSizePanelCentredWithTheArtwork)
{
    const auto window = startPanelAndWaitForWindow();
    ASSERT_NE (window, 0u);

    const auto bounds = windows.getBounds (window);
    EXPECT_EQ (bounds.getWidth(), 374);
    // Half of the 748 x 584 artwork is 374 x 292; the menu strip comes on top of that and is not
    // part of the artwork.
    EXPECT_EQ (bounds.getHeight(), 292 + menuStripHeight);
    EXPECT_NEAR (bounds.getCentreX(), server.getScreenBounds().getCentreX(), 1);
    EXPECT_NEAR (bounds.getCentreY(), server.getScreenBounds().getCentreY(), 1);

    // The window can be found before its controls are drawn, so the capture has to wait for them.
    ASSERT_TRUE (waitForControls (window)) << "the controls did not show";
    const auto shot = windows.capture (bounds);
    saveScreenshot (shot, "first-start");

    // The band above the fader groups holds no control, so it shows the artwork itself.
    const juce::Rectangle<int> band (0, 0, 374, 37);
    // The band is given in artwork coordinates, while the capture starts at the window's top, so
    // it moves down by the strip's height.
    const auto artwork = shot.getClippedImage (band.translated (0, menuStripHeight));
    const auto expected = rescaleBackground (getUnlitBackground(), 374, 292).getClippedImage (band);
    // The band has 374 x 37 = 13838 pixels, so at most 138 of them may differ.
    EXPECT_LT (mismatchRatio (artwork, expected), 0.01) << "the window shows the unlit artwork at half size";
}

TEST_F (ApplicationShell, TheCloseButtonQuitsAndStoresThePositionThatTheNextStartRestores)
{
    writeSettings (storedPosition ("120 90 748 608"));

    auto& panel = startPanel();
    auto window = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (window, 0u);
    EXPECT_EQ (windows.getBounds (window), juce::Rectangle<int> (120, 90, 748, 608));

    windows.requestClose (window);
    // The position is read back only after the process has ended, when the save made on quitting
    // is complete.
    EXPECT_EQ (panel.waitForExit (30000), std::optional<int> (0));
    EXPECT_EQ (positionOf (readSetting ("WindowPosition")), "120 90 748 608");

    // No settings are written before this second start, so the position it opens at can only come
    // from what the first run stored.
    auto& again = startPanel();
    window = windows.waitForWindow (windowTitle, 20000);
    EXPECT_EQ (windows.getBounds (window), juce::Rectangle<int> (120, 90, 748, 608));
    windows.requestClose (window);
    EXPECT_EQ (again.waitForExit (30000), std::optional<int> (0));
}

/** What the window manager does when the user drags the bottom-right corner or the right edge. */
struct WindowManagerResize
{
    // The requested size is that of the whole window including the menu strip, whereas the
    // expected limits apply to the width of the content.
    int width, height;
    int expectedMinWidth, expectedMaxWidth;
};

class WindowManagerResizes : public EndToEndTest, public ::testing::WithParamInterface<WindowManagerResize>
{
};

TEST_P (WindowManagerResizes, KeepTheArtworksAspectAndTheCentreWithinTheSizeLimits)
{
    const auto window = startPanelAndWaitForWindow();
    ASSERT_NE (window, 0u);
    // Taken before the resize, because the centre of these bounds is what the answer must keep.
    const auto before = windows.getBounds (window);

    ASSERT_TRUE (xdotool ({ "windowsize", juce::String ((juce::int64) window), juce::String (GetParam().width), juce::String (GetParam().height) }));

    // The requested size may show first, then the panel's answer: wait for an answer that has it all.
    const auto isAnswered = [&] (juce::Rectangle<int> after)
    {
        const auto content = after.withTrimmedTop (menuStripHeight);
        const auto withinLimits = content.getWidth() >= GetParam().expectedMinWidth && content.getWidth() <= GetParam().expectedMaxWidth;
        // The artwork's aspect is 748 / 584, about 1.281. A content width of 474 therefore needs a
        // height near 370, as 474 / 370 is also about 1.281.
        const auto hasAspect = std::abs ((double) content.getWidth() / content.getHeight() - 748.0 / 584.0) < 0.01;
        // Two pixels of play allow for rounding when an odd change in size is split between two
        // sides.
        const auto keepsCentre = std::abs (after.getCentreX() - before.getCentreX()) <= 2 && std::abs (after.getCentreY() - before.getCentreY()) <= 2;
        return withinLimits && hasAspect && keepsCentre;
    };
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return isAnswered (windows.getBounds (window)); },
                                  10000))
        << "from " << before.toString() << " to " << windows.getBounds (window).toString();
}

// The corner case accepts a range because the request has the wrong aspect and the test does not
// fix which side decides. Going by the height alone, 500 would give 500 x 748 / 584, about 640.
// The other three cases allow a single width.
INSTANTIATE_TEST_SUITE_P (Sizes, WindowManagerResizes,
                          ::testing::Values (WindowManagerResize { 474, 316, 474, 474 },   // right edge +100 px
                                             WindowManagerResize { 600, 500, 500, 640 },   // corner, out of aspect
                                             WindowManagerResize { 2000, 2000, 748, 748 }, // beyond the largest size
                                             WindowManagerResize { 100, 80, 374, 374 }));  // below the smallest size

TEST_F (ApplicationShell, AMoveKeepsExactlyTheProposedPositionAndSize)
{
    const auto window = startPanelAndWaitForWindow();
    ASSERT_NE (window, 0u);
    const auto before = windows.getBounds (window);

    ASSERT_TRUE (xdotool ({ "windowmove", juce::String ((juce::int64) window), "37", "51" }));
    // withPosition() keeps the width and height of the earlier bounds, so a move that also resized
    // the window would fail here.
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return windows.getBounds (window) == before.withPosition (37, 51); },
                                  10000))
        << windows.getBounds (window).toString();
}

struct StartArguments
{
    std::vector<std::string> arguments;
    // Whether a start with these arguments is expected to clear the stored position.
    bool resets;
};

juce::StringArray toStringArray (const std::vector<std::string>& strings)
{
    juce::StringArray result;

    for (const auto& s : strings)
        result.add (s);

    return result;
}

class FactoryDefaultsArgument : public EndToEndTest, public ::testing::WithParamInterface<StartArguments>
{
};

TEST_P (FactoryDefaultsArgument, ClearsTheStoredWindowPositionOnlyForTheExactSwitch)
{
    writeSettings (storedPosition ("120 90 748 608"));
    const auto window = startPanelAndWaitForWindow (toStringArray (GetParam().arguments));
    ASSERT_NE (window, 0u);

    // The settings file is written 3 s after the change.
    const auto cleared = waitForSetting (
        "WindowPosition", [] (auto value)
        { return value == juce::String(); },
        5000);
    // When no reset is expected, the wait must run out. Its 5 s outlast the 3 s write delay, so a
    // wrong reset would have reached the file by then.
    EXPECT_EQ (cleared, GetParam().resets);
}

// Upper or lower case and a final "s" make no difference to the switch, but a further argument
// beside it prevents the reset.
INSTANTIATE_TEST_SUITE_P (Arguments, FactoryDefaultsArgument,
                          ::testing::Values (StartArguments { { "/DEFAULT" }, true },
                                             StartArguments { { "/Defaults" }, true },
                                             StartArguments { { "/default", "x" }, false }));

TEST_F (ApplicationShell, ASecondStartWithDefaultsResetsTheRunningPanelAndOpensNoWindow)
{
    writeSettings (storedPosition ("120 90 748 608"));
    auto& first = startPanel();
    const auto window = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (window, 0u);

    auto& second = startPanel ({ "/defaults" });
    // The second process ends by itself with code 0, and the window count below shows that the
    // only panel window left is the first one's.
    EXPECT_EQ (second.waitForExit (30000), std::optional<int> (0));
    EXPECT_EQ (windows.findWindows (windowTitle).size(), 1);
    EXPECT_TRUE (first.isRunning());

    // The first panel must be seen clearing the value before it is closed, since closing writes
    // the position again and would hide a reset that never happened.
    EXPECT_TRUE (waitForSetting (
        "WindowPosition", [] (auto value)
        { return value == juce::String(); },
        5000))
        << "the running panel cleared the stored position";

    // Quitting saves the position again, over the cleared value.
    windows.requestClose (window);
    EXPECT_EQ (first.waitForExit (30000), std::optional<int> (0));
    EXPECT_EQ (positionOf (readSetting ("WindowPosition")), "120 90 748 608");
}

class DamagedSettingsFile : public EndToEndTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P (DamagedSettingsFile, GivesTheDefaultWindowAndTheSessionGoesOn)
{
    // Built from data() and size(), so zero bytes inside the contents reach the file too.
    writeSettingsBytes (juce::MemoryBlock (GetParam().data(), GetParam().size()));

    auto& panel = startPanel();
    const auto window = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (window, 0u);
    const auto bounds = windows.getBounds (window);
    EXPECT_EQ (bounds.getWidth(), 374);
    EXPECT_EQ (bounds.getHeight(), 292 + menuStripHeight);

    windows.requestClose (window);
    EXPECT_EQ (panel.waitForExit (30000), std::optional<int> (0));
    // Rectangle::toString() gives "x y width height", the same form as the first four stored
    // values, so the two can be compared as text.
    EXPECT_EQ (positionOf (readSetting ("WindowPosition")), bounds.toString())
        << "a later save writes a valid file that holds where the window was";
}

// An empty file, XML cut off in the middle, binary bytes, and well-formed XML whose value is no
// position. The binary string needs its explicit length of 16, or it would end at the zero byte in
// second place.
INSTANTIATE_TEST_SUITE_P (Contents, DamagedSettingsFile,
                          ::testing::Values (std::string(),
                                             std::string ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Window"),
                                             std::string ("\x89\x00\xff\xfe garbage \x01\x02\x03", 16),
                                             std::string ("<PROPERTIES><VALUE name=\"WindowPosition\" val=\"not a position\"/></PROPERTIES>")));
} // namespace
