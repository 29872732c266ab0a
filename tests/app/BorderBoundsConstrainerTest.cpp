/*
 * Checks how the constrainer corrects a proposed window rectangle when the content has a fixed
 * aspect ratio and a frame and menu strip around it. Each test passes a proposed and a previous
 * rectangle through the fixture, as a drag or a move would, and then compares the corrected window
 * or the content left inside it.
 */
#include "app/QuorBorderBoundsConstrainer.h"

#include <gtest/gtest.h>

namespace
{
constexpr int strip = 24;
const double aspect = 748.0 / 584.0;

// The edges being dragged, in the order checkBounds takes them: bottom and right together are a
// corner drag, and none at all is a move.
struct Drag
{
    bool top = false, left = false, bottom = false, right = false;
    bool any() const { return top || left || bottom || right; }
};

class BorderBoundsConstrainerTest : public ::testing::Test
{
protected:
    BorderBoundsConstrainerTest()
    {
        constrainer.menuBarHeight = strip;
        constrainer.setFixedAspectRatio (aspect);
        // These limits are for the content alone, 374 x 292 up to 748 x 584; frame and strip come
        // on top.
        constrainer.setSizeLimits (374, (int) (374 / aspect), 748, (int) (748 / aspect));
    }

    juce::Rectangle<int> constrain (juce::Rectangle<int> proposed, juce::Rectangle<int> previous, Drag drag)
    {
        // checkBounds corrects the rectangle in place, which here is this function's own copy.
        constrainer.checkBounds (proposed, previous, { 0, 0, 4000, 4000 },
                                 drag.top, drag.left, drag.bottom, drag.right);
        return proposed;
    }

    juce::Rectangle<int> contentOf (juce::Rectangle<int> window) const
    {
        return constrainer.frame.subtractedFrom (window).withTrimmedTop (strip);
    }

    BorderBoundsConstrainer constrainer;
};

TEST_F (BorderBoundsConstrainerTest, CornerDragsKeepTheContentAspectWithinTheWidthLimits)
{
    const juce::Rectangle<int> previous (300, 200, 374, 292 + strip);

    // Two widths beyond the limits, two exactly on them and two between. The height is proposed
    // equal to the width, so it never fits the aspect by itself.
    for (const auto proposedWidth : { 100, 374, 420, 600, 748, 1200 })
    {
        const auto result = constrain ({ 300, 200, proposedWidth, proposedWidth }, previous, { false, false, true, true });
        const auto content = contentOf (result);

        SCOPED_TRACE (proposedWidth);
        EXPECT_GE (content.getWidth(), 374);
        EXPECT_LE (content.getWidth(), 748);
        // Whole pixels cannot hit the ratio exactly: at 374 wide, one pixel of height changes it
        // by about 0.004.
        EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), aspect, 0.01);
    }
}

TEST_F (BorderBoundsConstrainerTest, DraggingTheRightEdgeGrowsTheWindowAboutItsCentre)
{
    const juce::Rectangle<int> previous (300, 200, 374, 292 + strip);
    const auto result = constrain ({ 300, 200, 474, 292 + strip }, previous, { false, false, false, true });

    EXPECT_EQ (result.getWidth(), 474);
    EXPECT_NEAR ((double) contentOf (result).getWidth() / contentOf (result).getHeight(), aspect, 0.01);
    // 100 pixels more about the centre put some 50 on each side, so the left edge goes from 300 to
    // about 250 while the centre stays near 487.
    EXPECT_LT (result.getX(), previous.getX()) << "the left edge moves left as well";
    EXPECT_NEAR (result.getCentreX(), previous.getCentreX(), 1);
    EXPECT_NEAR (result.getCentreY(), previous.getCentreY(), 1);
}

TEST_F (BorderBoundsConstrainerTest, AMoveKeepsExactlyTheProposedPosition)
{
    constrainer.frame = { 20, 3, 3, 3 };
    // The frame adds 3 + 3 to the width and 20 + 3 to the height, so the content starts at its
    // minimum size.
    const juce::Rectangle<int> previous (300, 200, 374 + 6, 292 + strip + 23);

    // The last two positions leave the window partly outside the 4000 x 4000 area; a move must not
    // be pulled back into it.
    for (const auto proposed : { juce::Point<int> (350, 120), juce::Point<int> (-40, -30), juce::Point<int> (3990, 3990) })
    {
        const auto result = constrain (previous.withPosition (proposed), previous, {});
        EXPECT_EQ (result, previous.withPosition (proposed));
    }
}

TEST_F (BorderBoundsConstrainerTest, ATooSmallHeightComesBackWithFrameStripAndMinimumContent)
{
    constrainer.frame = { 20, 2, 2, 2 };

    // Frame and strip alone take 46 pixels, so the first three heights leave no room for content
    // and 50 leaves only 4. Each must come back as at least 338.
    for (const auto proposedHeight : { 0, 10, 30, 50 })
    {
        const juce::Rectangle<int> previous (300, 200, 378, 292 + strip + 22);
        const auto result = constrain ({ 300, 200, 378, proposedHeight }, previous, { false, false, true, false });

        SCOPED_TRACE (proposedHeight);
        EXPECT_GE (result.getHeight(), 20 + 2 + strip + 292);
    }
}
} // namespace
