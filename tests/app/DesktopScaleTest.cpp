/*
 * Feeds findDesktopScale a table of desktop settings, each row becoming one named test. The rows
 * fix an order of precedence: a GDK scale that reads as a positive number decides alone. Otherwise
 * the larger of the daemon's factor and the font dpi divided by 96 counts, with the Xft.dpi
 * resource taken before the daemon's dpi. The result stays within 1 to 2.
 */
#include "app/DesktopScale.h"

#include <gtest/gtest.h>

namespace
{
struct ScaleCase
{
    const char* name;
    const char* gdkScale;
    const char* xResources;
    // Zero stands for a daemon that publishes no factor.
    int windowScalingFactor;
    // The dpi times 1024: 144 * 1024 expects 1.5, since 144 / 96 is 1.5. Zero and negative values
    // count as not set.
    int xftDpi1024;
    double expected;
};

class DesktopScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (DesktopScale, IsTakenFromGdkScaleElseFromTheSettingsDaemonsFactorOrTheFontDpiWithinOneToTwo)
{
    const auto& c = GetParam();
    // The inputs go in by position, so two texts or two numbers swapped here would still compile.
    EXPECT_DOUBLE_EQ (findDesktopScale ({ c.gdkScale, c.xResources, c.windowScalingFactor, c.xftDpi1024 }), c.expected);
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P (
    DesktopScale,
    DesktopScale,
    ::testing::Values (ScaleCase { "NothingSetIsOne", "", "", 0, 0, 1.0 },
                       ScaleCase { "XftDpi96IsOne", "", "Xft.dpi:\t96\n", 0, 0, 1.0 },
                       ScaleCase { "XftDpi144IsOneAndAHalf", "", "Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 0, 0, 1.5 },
                       ScaleCase { "XftDpi192IsTwo", "", "Xft.dpi: 192", 0, 0, 2.0 },
                       ScaleCase { "XftDpi120IsAQuarterMore", "", "Xft.dpi:\t120\n", 0, 0, 1.25 },
                       ScaleCase { "XftDpiAboveTwoTimesIsTwo", "", "Xft.dpi:\t288\n", 0, 0, 2.0 },
                       ScaleCase { "XftDpiBelow96IsOne", "", "Xft.dpi:\t72\n", 0, 0, 1.0 },
                       ScaleCase { "AnotherProgramsDpiIsNotTheDesktops", "", "Emacs.dpi:\t192\nXft.dpiX:\t192\n", 0, 0, 1.0 },
                       ScaleCase { "AnXftDpiThatIsNoNumberIsIgnored", "", "Xft.dpi:\tlarge\n", 0, 0, 1.0 },
                       ScaleCase { "GdkScaleWinsOverXftDpi", "2", "Xft.dpi:\t144\n", 0, 0, 2.0 },
                       ScaleCase { "AFractionalGdkScaleIsKept", "1.5", "", 0, 0, 1.5 },
                       ScaleCase { "AGdkScaleThatIsNoNumberFallsBackToXftDpi", "two", "Xft.dpi:\t144\n", 0, 0, 1.5 },
                       ScaleCase { "AGdkScaleOfZeroFallsBackToXftDpi", "0", "Xft.dpi:\t192\n", 0, 0, 2.0 },
                       ScaleCase { "AGdkScaleAboveTwoIsTwo", "3", "", 0, 0, 2.0 },
                       // A settings daemon publishes its factor and the font dpi in 1024ths; GNOME's
                       // at 200 % sends 2 and 192 dpi, a daemon set by hand may send the factor alone.
                       ScaleCase { "TheSettingsDaemonsFactorAloneIsTaken", "", "", 2, 0, 2.0 },
                       ScaleCase { "TheSettingsDaemonsFactorAndDpiAtTwoAreTwo", "", "", 2, 192 * 1024, 2.0 },
                       ScaleCase { "TheSettingsDaemonsDpiAloneIsTaken", "", "", 0, 144 * 1024, 1.5 },
                       ScaleCase { "TheSettingsDaemonsDpiAboveItsFactorIsTaken", "", "", 1, 120 * 1024, 1.25 },
                       ScaleCase { "TheSettingsDaemonsFactorAboveTheXftDpiIsTaken", "", "Xft.dpi:\t96\n", 2, 0, 2.0 },
                       ScaleCase { "TheXftDpiResourceWinsOverTheDaemonsDpi", "", "Xft.dpi:\t144\n", 0, 96 * 1024, 1.5 },
                       ScaleCase { "GdkScaleWinsOverTheSettingsDaemonsFactor", "1", "", 2, 192 * 1024, 1.0 },
                       ScaleCase { "ANegativeDaemonDpiIsNoSetting", "", "", 0, -1, 1.0 }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
