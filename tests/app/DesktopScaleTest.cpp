#include "app/DesktopScale.h"

#include <gtest/gtest.h>

namespace
{
struct ScaleCase
{
    const char* name;
    const char* gdkScale;
    const char* xResources;
    double expected;
};

class DesktopScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (DesktopScale, IsTakenFromGdkScaleElseFromXftDpiWithinOneToTwo)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ (findDesktopScale (c.gdkScale, c.xResources), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    DesktopScale,
    DesktopScale,
    ::testing::Values (ScaleCase { "NothingSetIsOne", "", "", 1.0 },
                       ScaleCase { "XftDpi96IsOne", "", "Xft.dpi:\t96\n", 1.0 },
                       ScaleCase { "XftDpi144IsOneAndAHalf", "", "Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 1.5 },
                       ScaleCase { "XftDpi192IsTwo", "", "Xft.dpi: 192", 2.0 },
                       ScaleCase { "XftDpi120IsAQuarterMore", "", "Xft.dpi:\t120\n", 1.25 },
                       ScaleCase { "XftDpiAboveTwoTimesIsTwo", "", "Xft.dpi:\t288\n", 2.0 },
                       ScaleCase { "XftDpiBelow96IsOne", "", "Xft.dpi:\t72\n", 1.0 },
                       ScaleCase { "AnotherProgramsDpiIsNotTheDesktops", "", "Emacs.dpi:\t192\nXft.dpiX:\t192\n", 1.0 },
                       ScaleCase { "AnXftDpiThatIsNoNumberIsIgnored", "", "Xft.dpi:\tlarge\n", 1.0 },
                       ScaleCase { "GdkScaleWinsOverXftDpi", "2", "Xft.dpi:\t144\n", 2.0 },
                       ScaleCase { "AFractionalGdkScaleIsKept", "1.5", "", 1.5 },
                       ScaleCase { "AGdkScaleThatIsNoNumberFallsBackToXftDpi", "two", "Xft.dpi:\t144\n", 1.5 },
                       ScaleCase { "AGdkScaleOfZeroFallsBackToXftDpi", "0", "Xft.dpi:\t192\n", 2.0 },
                       ScaleCase { "AGdkScaleAboveTwoIsTwo", "3", "", 2.0 }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
