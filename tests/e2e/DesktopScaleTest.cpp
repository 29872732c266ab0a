#include "panel/PanelBackgrounds.h"
#include "resources/ArtworkAtDensity.h"
#include "resources/ImageRescale.h"
#include "resources/QuorBinaryData.h"
#include "support/EndToEndTest.h"
#include "support/SettingsDaemon.h"
#include "support/WindowManager.h"
#include "support/Xdotool.h"

#include <csignal>

namespace
{
/** How a desktop says its scale: the X resources' Xft.dpi (xrdb), a settings daemon's
    XSETTINGS, or both; 0 leaves a value out. */
struct DesktopSetting
{
    int xftDpi = 0;
    bool settingsDaemon = false;
    SettingsDaemon::Settings daemonSettings {};
};

DesktopSetting resources (int xftDpi)
{
    return { xftDpi, false, {} };
}

DesktopSetting daemon (int windowScalingFactor, int xftDpi)
{
    return { 0, true, { windowScalingFactor, xftDpi } };
}

// The artwork's product name, which no control covers.
const juce::Rectangle<int> productName { 400, 518, 256, 42 };

// Channel 1's meter ladder, silent, in the full-size artwork.
const juce::Rectangle<int> firstMeter { 40, 104, 18, 286 };

// Where channel 1's knob may stand at 0 dB, as the top-left corners of the full-size knob.
const juce::Rectangle<int> firstKnobCorners { 60, 76, 12, 24 };

/** How far the rows above the knob's groove in the shot are from the knob picture with its
    top-left corner there: mean difference per pixel, summed over red, green and blue. */
double knobDistance (const juce::Image& shot, const juce::Image& knob, juce::Point<int> corner)
{
    double sum = 0.0;
    const auto rows = knob.getHeight() / 3;

    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < knob.getWidth(); ++x)
        {
            const auto a = shot.getPixelAt (corner.x + x, corner.y + y);
            const auto b = knob.getPixelAt (x, y);
            sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        }
    }

    return sum / (rows * knob.getWidth());
}

/** The knob's distance where the shot matches it best among the places it may stand. */
double bestKnobDistance (const juce::Image& shot, const juce::Image& knob, juce::Rectangle<int> corners)
{
    auto best = std::numeric_limits<double>::max();

    for (int y = corners.getY(); y < corners.getBottom(); ++y)
        for (int x = corners.getX(); x < corners.getRight(); ++x)
            best = juce::jmin (best, knobDistance (shot, knob, { x, y }));

    return best;
}

/** The panel's background as a window shows it at that size in screen pixels, at that scale:
    at 100 % the embedded artwork at that size, at any other scale the artwork drawn at it. */
juce::Image artworkAt (double scale, juce::Point<int> size)
{
    if (juce::approximatelyEqual (scale, 1.0))
        return rescaleBackground (getUnlitBackground(), size.x, size.y);

    return ArtworkAtDensity::drawPanel (size).unlit;
}

/** The knob of a linked pair in the same way. */
juce::Image linkedKnobAt (double scale, juce::Point<int> size)
{
    if (juce::approximatelyEqual (scale, 1.0))
        return rescaleCleanly (juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size), size.x, size.y);

    return ArtworkAtDensity::drawKnob (true, size);
}

/* A picture stretched from a smaller one differs from the one drawn at that size along every
   edge: the product name's letters by 5 and more, a meter ladder's by 3 and more, a knob's by 8
   and more (mean over the area, summed over red, green and blue). Drawn at the size, they differ
   only by what the window's compositing adds. */
constexpr double mostNameDistance = 1.0;
constexpr double mostMeterDistance = 1.0;
constexpr double mostKnobDistance = 2.0;

/* At 100 % the meters show the strips cut from the artwork's own layout where the layout's whole
   units put them: in the default window a pixel left of their ladder in the artwork. */
double mostMeterDistanceAt (double scale)
{
    return juce::approximatelyEqual (scale, 1.0) ? 9.5 : mostMeterDistance;
}

/** The panel on a desktop whose settings ask for a scale. */
class ScaledDesktop : public EndToEndTest
{
protected:
    ScaledDesktop() = default;
    explicit ScaledDesktop (int serverDotsPerInch, juce::Point<int> screenSize = { 1280, 800 }) :
        EndToEndTest (serverDotsPerInch, screenSize)
    {
    }

    void setDesktop (const DesktopSetting& setting)
    {
        if (setting.xftDpi > 0)
            setXftDpi (setting.xftDpi);

        if (setting.settingsDaemon)
        {
            ASSERT_TRUE (settingsDaemon.publish (setting.daemonSettings)) << "xsettingsd does not publish";
        }
    }

    void setXftDpi (int dpi) const
    {
        const auto file = juce::File::createTempFile ("Xresources");
        file.replaceWithText ("Xft.dpi: " + juce::String (dpi) + "\n");
        ASSERT_TRUE (runOnDisplay (server.getDisplayName(), "xrdb", { "-merge", file.getFullPathName() })) << "xrdb does not run";
        file.deleteFile();
    }

    /** The window at that scale, the default one unless its layout is wider: half the artwork
        wide, the artwork's half height and the menu strip high, all times the scale; its
        artwork, meters and knobs drawn at that size. A shot goes under the name. */
    void expectWindowAtScale (double scale, const juce::String& shotName, int layoutWidth = 374)
    {
        const auto strip = juce::roundToInt (menuStripHeight * scale);
        const juce::Rectangle<int> artwork (0, strip, juce::roundToInt (layoutWidth * scale), juce::roundToInt (layoutWidth * 584 / 748 * scale));
        EXPECT_TRUE (WindowProbe::waitFor ([&]
                                           { return windows.getBounds (panelWindow).getWidth() == artwork.getWidth() && windows.getBounds (panelWindow).getHeight() == strip + artwork.getHeight(); },
                                           10000))
            << "the window is " << windows.getBounds (panelWindow).toString() << " at " << scale;

        // The comparison reads the shot below a strip of the unscaled height.
        const auto shotBelowStrip = [&]
        {
            const auto shot = windows.capture (windows.getBounds (panelWindow));
            return shot.getClippedImage (shot.getBounds().withTrimmedTop (strip - menuStripHeight));
        };

        const auto expected = artworkAt (scale, artwork.getBottomRight() - artwork.getTopLeft());
        const auto area = (productName.toDouble() * (artwork.getWidth() / 748.0)).toNearestInt();
        EXPECT_TRUE (WindowProbe::waitFor ([&]
                                           { return distance (shotBelowStrip(), expected, area) < mostNameDistance; },
                                           10000))
            << "the artwork is not drawn at the screen's size: mean distance " << distance (shotBelowStrip(), expected, area) << " at " << scale;

        // The meter and the knob show their pictures drawn at that size, not a smaller one stretched.
        const auto toArtwork = artwork.getWidth() / 748.0;
        const auto meter = (firstMeter.toDouble() * toArtwork).toNearestInt();
        EXPECT_TRUE (WindowProbe::waitFor ([&]
                                           { return distance (shotBelowStrip(), expected, meter) < mostMeterDistanceAt (scale); },
                                           5000))
            << "the meter is not drawn at the screen's density: " << distance (shotBelowStrip(), expected, meter) << " at " << scale;

        const auto knob = linkedKnobAt (scale, { juce::roundToInt (22 * toArtwork), juce::roundToInt (33 * toArtwork) });
        const auto corners = (firstKnobCorners.toDouble() * toArtwork).toNearestInt().translated (0, strip);
        const auto knobShot = windows.capture (windows.getBounds (panelWindow));
        EXPECT_LT (bestKnobDistance (knobShot, knob, corners), mostKnobDistance) << "the knob is not drawn at the screen's density at " << scale;

        saveScreenshot (windows.capture (windows.getBounds (panelWindow)), shotName);
    }

    SettingsDaemon settingsDaemon { server, juce::File (makeEnvironment()["HOME"]).getChildFile ("xsettingsd") };
};

struct ScaleCase
{
    const char* name;
    DesktopSetting desktop;
    double scale;
};

class DesktopScaling : public ScaledDesktop,
                       public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P (DesktopScaling, OpensAtTheSamePhysicalSizeAsOnANormalScreenAndShowsTheArtworkAtThatSize)
{
    const auto& c = GetParam();
    setDesktop (c.desktop);

    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);

    expectWindowAtScale (c.scale, juce::String ("scaled-") + c.name);
}

INSTANTIATE_TEST_SUITE_P (DesktopScaling,
                          DesktopScaling,
                          ::testing::Values (ScaleCase { "At100Percent", resources (96), 1.0 },
                                             ScaleCase { "At150Percent", resources (144), 1.5 },
                                             ScaleCase { "At200Percent", resources (192), 2.0 },
                                             // A settings daemon's factor or dpi without any X resource.
                                             ScaleCase { "ASettingsDaemonsFactorOf2", daemon (2, 0), 2.0 },
                                             ScaleCase { "ASettingsDaemonsFactorOf2And192Dpi", daemon (2, 192), 2.0 },
                                             ScaleCase { "ASettingsDaemonsDpiOf144", daemon (0, 144), 1.5 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

/** The panel at its full size, on a screen large enough for it at twice the density. */
class DesktopScalingAtFullSize : public ScaledDesktop,
                                 public ::testing::WithParamInterface<ScaleCase>
{
protected:
    DesktopScalingAtFullSize() :
        ScaledDesktop (0, { 3840, 2160 })
    {
    }
};

TEST_P (DesktopScalingAtFullSize, ShowsTheArtworkDrawnAtTheSizeOnTheScreen)
{
    const auto& c = GetParam();
    setDesktop (c.desktop);

    // The stored size is in the layout's units: the artwork's own, with the menu strip.
    juce::StringPairArray values;
    values.set ("WindowPosition", "40 30 748 " + juce::String (584 + menuStripHeight));
    writeSettings (values);
    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);

    expectWindowAtScale (c.scale, juce::String ("full-size-") + c.name, 748);
}

INSTANTIATE_TEST_SUITE_P (DesktopScalingAtFullSize,
                          DesktopScalingAtFullSize,
                          ::testing::Values (ScaleCase { "At100Percent", resources (96), 1.0 },
                                             ScaleCase { "At150Percent", resources (144), 1.5 },
                                             ScaleCase { "At200Percent", resources (192), 2.0 },
                                             ScaleCase { "At125Percent", resources (120), 1.25 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

struct ChangeCase
{
    const char* name;
    DesktopSetting before;
    double scaleBefore;
    DesktopSetting after;
    double scaleAfter;
};

class DesktopScaleChange : public ScaledDesktop,
                           public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P (DesktopScaleChange, IsFollowedWhileThePanelRunsWithTheWindowsCornerInPlace)
{
    const auto& c = GetParam();
    setDesktop (c.before);

    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);

    // Near the screen's corner, the window has room to double.
    const juce::Point<int> corner (40, 30);
    ASSERT_TRUE (xdotool ({ "windowmove", juce::String (panelWindow), juce::String (corner.x), juce::String (corner.y) }));
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.getBounds (panelWindow).getTopLeft() == corner; },
                                       5000));
    expectWindowAtScale (c.scaleBefore, juce::String ("scale-change-before-") + c.name);

    setDesktop (c.after);
    expectWindowAtScale (c.scaleAfter, juce::String ("scale-change-after-") + c.name);
    EXPECT_EQ (windows.getBounds (panelWindow).getTopLeft(), corner);
}

INSTANTIATE_TEST_SUITE_P (DesktopScaleChange,
                          DesktopScaleChange,
                          ::testing::Values (ChangeCase { "XftDpiFrom100To200Percent", resources (96), 1.0, resources (192), 2.0 },
                                             ChangeCase { "XftDpiFrom200To150Percent", resources (192), 2.0, resources (144), 1.5 },
                                             ChangeCase { "XftDpiFrom150To100Percent", resources (144), 1.5, resources (96), 1.0 },
                                             ChangeCase { "SettingsDaemonFactorFrom1To2", daemon (1, 0), 1.0, daemon (2, 0), 2.0 },
                                             ChangeCase { "SettingsDaemonFactorFrom2To1", daemon (2, 0), 2.0, daemon (1, 0), 1.0 },
                                             ChangeCase { "SettingsDaemonDpiFrom100To150Percent", daemon (0, 96), 1.0, daemon (0, 144), 1.5 },
                                             // The daemon starts after the panel, as when a desktop session comes up late.
                                             ChangeCase { "ASettingsDaemonStartingLater", resources (96), 1.0, daemon (2, 0), 2.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

/** A 200 % desktop as it runs: the screen says 192 dpi and a window manager frames the window;
    the desktop says its scale through the X resources or its settings daemon, and JUCE may then
    apply a factor of its own, which the panel must not stack its scale on. */
class ScaledDesktopUnderAWindowManager : public ScaledDesktop,
                                         public ::testing::WithParamInterface<ScaleCase>
{
protected:
    ScaledDesktopUnderAWindowManager() :
        ScaledDesktop (192)
    {
    }

    void SetUp() override
    {
        ScaledDesktop::SetUp();
        windowManager = std::make_unique<WindowManager> (server, juce::File (makeEnvironment()["HOME"]));
        ASSERT_TRUE (windowManager->isRunning()) << "openbox did not take the screen";
    }

    std::unique_ptr<WindowManager> windowManager;
};

TEST_P (ScaledDesktopUnderAWindowManager, OpensAtTheDesktopsScaleAndNotTwiceOver)
{
    const auto& c = GetParam();
    setDesktop (c.desktop);

    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);

    // Near the screen's corner, so that the whole window can be seen.
    ASSERT_TRUE (xdotool ({ "windowmove", juce::String (panelWindow), "20", "20" }));
    expectWindowAtScale (c.scale, juce::String ("scaled-under-openbox-") + c.name);

    // The manager's size limits agree with the panel's: neither takes the window to another size.
    const auto size = windows.getBounds (panelWindow).withZeroOrigin();
    EXPECT_FALSE (WindowProbe::waitFor ([&]
                                        { return windows.getBounds (panelWindow).withZeroOrigin() != size; },
                                        2000))
        << "the window went from " << size.toString() << " to " << windows.getBounds (panelWindow).toString();
}

INSTANTIATE_TEST_SUITE_P (ScaledDesktopUnderAWindowManager,
                          ScaledDesktopUnderAWindowManager,
                          ::testing::Values (ScaleCase { "XftDpi192", resources (192), 2.0 },
                                             ScaleCase { "SettingsDaemonFactor2And192Dpi", daemon (2, 192), 2.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

struct PlaceCase
{
    const char* name;
    int xftDpiBefore;
    int xftDpiAfter;
    double scaleAfter;
};

class SavedPlaceAcrossScales : public ScaledDesktop,
                               public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P (SavedPlaceAcrossScales, ComesBackAtTheSameScreenPixelAtAnotherScale)
{
    const auto& c = GetParam();
    setXftDpi (c.xftDpiBefore);
    auto& panel = startPanel();
    panelWindow = windows.waitForWindow (windowTitle, 20000);
    ASSERT_NE (panelWindow, 0u);

    const juce::Point<int> corner (200, 150);
    ASSERT_TRUE (xdotool ({ "windowmove", juce::String (panelWindow), juce::String (corner.x), juce::String (corner.y) }));
    ASSERT_TRUE (WindowProbe::waitFor ([&]
                                       { return windows.getBounds (panelWindow).getTopLeft() == corner; },
                                       5000));

    // The panel stores its place as it ends.
    panel.sendSignal (SIGTERM);
    ASSERT_EQ (panel.waitForExit (10000), std::optional<int> (0));

    setXftDpi (c.xftDpiAfter);
    restartPanel();
    ASSERT_NE (panelWindow, 0u);
    expectWindowAtScale (c.scaleAfter, juce::String ("saved-place-") + c.name);
    // The layout's positions are whole units: at 150 % the nearest one may be a pixel or two off.
    const auto offBy = windows.getBounds (panelWindow).getTopLeft() - corner;
    EXPECT_LE (juce::jmax (std::abs (offBy.x), std::abs (offBy.y)), (int) std::ceil (c.scaleAfter))
        << "at " << windows.getBounds (panelWindow).getTopLeft().toString() << ", stored as " << readSetting ("WindowPosition").value_or ("nothing");
}

INSTANTIATE_TEST_SUITE_P (SavedPlaceAcrossScales,
                          SavedPlaceAcrossScales,
                          ::testing::Values (PlaceCase { "StoredAt100ReadAt200Percent", 96, 192, 2.0 },
                                             PlaceCase { "StoredAt200ReadAt150Percent", 192, 144, 1.5 },
                                             PlaceCase { "StoredAt150ReadAt100Percent", 144, 96, 1.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (ScaledDesktop, AWindowThatAScaleChangeWouldTakePastTheScreensEdgeIsMovedBackOntoIt)
{
    setXftDpi (96);
    panelWindow = startPanelAndWaitForWindow();
    ASSERT_NE (panelWindow, 0u);
    expectWindowAtScale (1.0, "scale-change-centred-before");

    // Centred at 100 %, the doubled window would reach below the screen.
    setXftDpi (192);
    expectWindowAtScale (2.0, "scale-change-centred-after");
    EXPECT_TRUE (server.getScreenBounds().contains (windows.getBounds (panelWindow))) << windows.getBounds (panelWindow).toString();
}
} // namespace
