#include "app/WindowManagerResizeConstrainer.h"
#include "app/QuorBorderBoundsConstrainer.h"

#include <gtest/gtest.h>

namespace
{
constexpr int strip = 24;

/** A window the manager resizes, followed as the panel's window is: content limits 374..748 wide
    at the artwork's aspect, under the menu strip. */
class ResizesByTheWindowManager : public ::testing::Test
{
protected:
    ResizesByTheWindowManager()
    {
        constrainer.menuBarHeight = strip;
        constrainer.setFixedAspectRatio (748.0 / 584.0);
        constrainer.setSizeLimits (374, 292, 748, 584);
        window.setBounds (454, 262, 374, 292 + strip);
        follower = std::make_unique<WindowManagerResizeConstrainer> (window, constrainer);
    }

    juce::Component window;
    BorderBoundsConstrainer constrainer;
    std::unique_ptr<WindowManagerResizeConstrainer> follower;
};

TEST_F (ResizesByTheWindowManager, AMaximiseToTheLargestSizeStaysWhereTheManagerPutIt)
{
    // A maximising manager honouring the largest size puts the window in the work area's corner.
    const juce::Rectangle<int> maximised (0, 19, 748, 584 + strip);
    window.setBounds (maximised);

    EXPECT_EQ (window.getBounds(), maximised) << "moving it again makes the manager maximise it anew";
}

TEST_F (ResizesByTheWindowManager, ASizeOffTheAspectIsCorrected)
{
    window.setBounds (454, 262, 600, 300);

    const auto content = window.getBounds().withTrimmedTop (strip);
    EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), 748.0 / 584.0, 0.01) << window.getBounds().toString();
}
} // namespace
