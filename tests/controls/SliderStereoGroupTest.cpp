/*
 * Checks a pair of faders that can be linked: how they are configured and laid out, how moves of
 * one fader or gestures in the gap between them shift both, and which action messages result. The
 * fixture builds one group on a shared look-and-feel, and startAt gives each case known levels and
 * an empty log. Most tests then call the group's handlers directly with made-up mouse events and
 * compare slider values, stored values and logged messages. Highlight polling is stopped in the
 * fixture because it would overwrite the pointer state; one test at the end builds its own group
 * to let it run.
 */
#include "controls/SliderStereoGroup.h"

#include "ControlsTestHelpers.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
const auto normalColour = juce::Colour (0xffd8d8d8);
const auto highlightColour = juce::Colour (0xffb05a6e);

/** The geometry the panel gives every group before placing it. */
void fillLikeThePanel (SliderStereoGroup& group, int x, int menuBarHeight = 0)
{
    // The initialisers do not share one order: the base rectangles list height, width, x, y, while
    // the bounds list x, y, height, width. For the group itself that means 330 high, 65 wide and
    // 75 down, followed by the menu bar height, which is added without being scaled.
    group.leftBase = { 321, 25, 0, 9 };
    group.rightBase = { 321, 25, 30, 9 };
    group.leftBounds = { 0, 9, 321, 25 };
    group.rightBounds = { 30, 9, 321, 25 };
    group.baseBounds = { 330, 65, x, 75, menuBarHeight };
}

void giveKnobs (QuorSliderLookAndFeel& look)
{
    look.highlightThumbSource = makeKnob (highlightColour);
    look.normalThumbSource = makeKnob (normalColour);
    look.thumbWidth = knobWidth;
    look.thumbHeight = knobHeight;
}

/** The body colour of the knob the fader draws where its value puts it. */
juce::Colour drawnKnobColour (juce::Slider& fader, const QuorSliderLookAndFeel& look)
{
    // The normal knob's size serves for both knobs, since the two are scaled to the same size. The
    // sample is taken in the middle column, two rows below the knob's top edge.
    const auto& knob = look.normalThumb;
    const auto top = (int) (fader.getPositionOfValue (fader.getValue()) - (float) (knob.getHeight() / 2));
    return fader.createComponentSnapshot (fader.getLocalBounds()).getPixelAt (knob.getWidth() / 2, top + 2);
}

juce::StringArray repeated (const juce::String& message, size_t times)
{
    juce::StringArray messages;

    for (size_t i = 0; i < times; ++i)
        messages.add (message);

    return messages;
}

// The tables hold plain vectors: they outlive JUCE's leak detector, which would count StringArrays.
juce::StringArray asArray (const std::vector<juce::String>& messages)
{
    // An empty vector gives an empty array, which is how a case states that no message may be
    // sent.
    return { messages.data(), (int) messages.size() };
}

class SliderStereoGroupTest : public ::testing::Test
{
protected:
    SliderStereoGroupTest()
    {
        // The highlight poll reads the real pointer; these tests drive the link state themselves.
        group.stopHighlightPolling();

        giveKnobs (look);
        fillLikeThePanel (group, 65);
        // The button has to be in place before a test moves a fader, because the coupling is
        // decided by its toggle state, or by the pointer when the group has no button.
        group.linkButton = &link;
        group.configSliders (look, juce::Colour (0x00969798), juce::Colour (0x0016181a));
        // Laying out the group also sets gapArea, from which gapCentre takes the press point for
        // the gesture tests.
        group.setBounds (0, 0, 65, 330);
        log.clear();
    }

    // Brings the group to a known state. The button is toggled without notification, the levels go
    // in through setLevels, which does not couple the faders, and the log is cleared last so that
    // the messages from these steps do not count in the test.
    void startAt (double left, double right, bool linked)
    {
        link.setToggleState (linked, juce::dontSendNotification);
        group.setLevels (left, right);
        log.clear();
    }

    juce::Slider& fader (bool left) { return left ? group.leftSlider : group.rightSlider; }

    juce::Point<float> gapCentre() const { return group.gapArea.getCentre().toFloat(); }

    // The order of these members matters: the group points to the look and the button, and the log
    // refers to the group, so each is declared after what it uses and is destroyed before it.
    QuorSliderLookAndFeel look;
    juce::ToggleButton link;
    SliderStereoGroup group { "CH12" };
    ActionLog log { group };
};

TEST_F (SliderStereoGroupTest, ConfiguredFadersRunInHalfDecibelStepsWithoutTextBoxOrSnappingAndWith250PixelsOfTravel)
{
    for (auto* slider : { &group.leftSlider, &group.rightSlider })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (slider->getMinimum(), -63.5);
        EXPECT_EQ (slider->getMaximum(), 0.0);
        EXPECT_EQ (slider->getInterval(), 0.5);
        EXPECT_EQ (slider->getSkewFactor(), 1.0);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider->isScrollWheelEnabled());
        // A press on the track must not make the fader jump to the pointer; only the drag distance
        // counts.
        EXPECT_FALSE (slider->getSliderSnapsToMousePosition());
        EXPECT_FALSE (slider->isDoubleClickReturnEnabled());
        EXPECT_EQ (slider->getMouseDragSensitivity(), 250);
        EXPECT_EQ (slider->getValue(), 0.0);
        EXPECT_EQ (&slider->getLookAndFeel(), &look);
        EXPECT_EQ (slider->findColour (juce::Slider::backgroundColourId), juce::Colour (0x00969798));
        EXPECT_EQ (slider->findColour (juce::Slider::trackColourId), juce::Colour (0x0016181a));
    }

    EXPECT_EQ (group.leftSlider.getName(), "Left");
    EXPECT_EQ (group.rightSlider.getName(), "Right");
    EXPECT_EQ (group.sliderLook, &look);
    EXPECT_EQ (group.leftValue, 0.0);
    EXPECT_EQ (group.rightValue, 0.0);
}

class FaderValueTest : public SliderStereoGroupTest,
                       public ::testing::WithParamInterface<std::pair<double, double>>
{
};

TEST_P (FaderValueTest, EveryValueIsClampedToTheRangeAndSnappedToHalfDecibels)
{
    const auto [given, shown] = GetParam();

    group.leftSlider.setValue (given, juce::dontSendNotification);

    EXPECT_EQ (group.leftSlider.getValue(), shown);
}

// Steps are counted from the bottom of the range. -10.2 lies 106.6 steps above -63.5 and rounds to
// 107, giving -10.0, while -10.3 lies 106.4 steps above it and rounds to 106, giving -10.5.
INSTANTIATE_TEST_SUITE_P (GivenAndShown, FaderValueTest,
                          ::testing::Values (std::pair (-10.2, -10.0), std::pair (-10.3, -10.5), std::pair (5.0, 0.0),
                                             std::pair (-70.0, -63.5), std::pair (-63.4, -63.5)));

// `moves` holds the values given in turn to the fader that `moveLeft` selects; the expected values
// apply after the last of them.
struct CouplingCase
{
    const char* name;
    bool linked;
    double left, right;
    bool moveLeft;
    std::vector<double> moves;
    double expectedLeft, expectedRight;
};

class CouplingTest : public SliderStereoGroupTest,
                     public ::testing::WithParamInterface<CouplingCase>
{
};

TEST_P (CouplingTest, AUserMoveShiftsTheOtherFaderOnlyWhileLinkedAndSendsOneMessagePerChange)
{
    const auto& c = GetParam();
    startAt (c.left, c.right, c.linked);

    // Synchronous notification runs the slider's listeners inside setValue, so the other fader has
    // already followed when the next value is set or the results are read.
    for (const auto value : c.moves)
        fader (c.moveLeft).setValue (value, juce::sendNotificationSync);

    EXPECT_EQ (group.leftSlider.getValue(), c.expectedLeft);
    EXPECT_EQ (group.rightSlider.getValue(), c.expectedRight);
    EXPECT_EQ (group.leftValue, c.expectedLeft);
    EXPECT_EQ (group.rightValue, c.expectedRight);
    // One message per move is expected even when two faders change, so the follower must not
    // report its own shift.
    EXPECT_EQ (log.delivered(), repeated ("volume_update", c.moves.size()));
}

// Ten half-decibel steps, as a slow drag would produce them. Taking them one at a time shows
// whether the offset drifts along the way.
const std::vector<double> minus10ToMinus5 { -9.5, -9.0, -8.5, -8.0, -7.5, -7.0, -6.5, -6.0, -5.5, -5.0 };

// The offset is taken anew after each move. From -1 and 0, moving the left fader to -0.5 would put
// the right one at 0.5; it stops at 0, leaving an offset of 0.5, so a later move to -10 brings the
// right fader to -9.5. At the bottom, a drop of 5 would take the left fader from -60 to -65, and
// it stops at -63.5.
INSTANTIATE_TEST_SUITE_P (
    Cases, CouplingTest,
    ::testing::Values (CouplingCase { "LinkedLeftUpKeepsTheOffset", true, -10, -20, true, minus10ToMinus5, -5, -15 },
                       CouplingCase { "LinkedRightDownKeepsTheOffset", true, -10, -20, false, { -25 }, -15, -25 },
                       CouplingCase { "AtTheTopTheOffsetShrinks", true, -1, 0, true, { -0.5 }, -0.5, 0 },
                       CouplingCase { "TheShrunkOffsetIsKept", true, -1, 0, true, { -0.5, -10 }, -10, -9.5 },
                       CouplingCase { "AtTheBottomTheOffsetShrinks", true, -60, -50, false, { -55 }, -63.5, -55 },
                       CouplingCase { "UnlinkedLeftLeavesRight", false, -10, -20, true, minus10ToMinus5, -5, -20 },
                       CouplingCase { "UnlinkedRightLeavesLeft", false, -10, -20, false, { 0 }, -10, 0 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// `coupled` is the expected outcome; the other three flags describe the group's state before the
// move.
struct LinkStateCase
{
    const char* name;
    bool hasButton, buttonOn, mouseInGap, coupled;
};

class LinkStateTest : public SliderStereoGroupTest,
                      public ::testing::WithParamInterface<LinkStateCase>
{
};

TEST_P (LinkStateTest, TheLinkButtonDecidesTheCouplingAndWithoutOneThePointerInTheGap)
{
    const auto& c = GetParam();
    startAt (-10, -20, c.buttonOn);
    // Replaced only after startAt, which toggles the button. Without a button the group falls back
    // on mouseInGap, which is written directly here instead of through a mouse event.
    group.linkButton = c.hasButton ? &link : nullptr;
    group.mouseInGap = c.mouseInGap;

    group.leftSlider.setValue (-9.5, juce::sendNotificationSync);

    // The left fader rises by half a decibel, so a coupled right fader goes from -20 to -19.5.
    EXPECT_EQ (group.rightSlider.getValue(), c.coupled ? -19.5 : -20.0);
}

// With a button the pointer has no say, in either direction; the last two cases differ only in the
// pointer and give opposite results.
INSTANTIATE_TEST_SUITE_P (Cases, LinkStateTest,
                          ::testing::Values (LinkStateCase { "ButtonOnPointerAway", true, true, false, true },
                                             LinkStateCase { "ButtonOffPointerInGap", true, false, true, false },
                                             LinkStateCase { "NoButtonPointerInGap", false, false, true, true },
                                             LinkStateCase { "NoButtonPointerAway", false, false, false, false }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (SliderStereoGroupTest, TheStartOfADragRebasesTheOffsetOnFadersThatCodeMoved)
{
    startAt (-10, -20, true);
    // A silent change tells the group nothing, so the stored offset still has the right fader 10
    // below the left one although it is now 10 above.
    group.leftSlider.setValue (-30, juce::dontSendNotification);

    // Takes the offset from where the faders stand now, -30 and -20. With the old offset the next
    // move would throw the right fader to -39.5 instead of -19.5.
    group.sliderDragStarted (&group.leftSlider);
    group.leftSlider.setValue (-29.5, juce::sendNotificationSync);

    EXPECT_EQ (group.rightSlider.getValue(), -19.5);
}

class DoubleClickTest : public SliderStereoGroupTest,
                        public ::testing::WithParamInterface<bool>
{
};

// Runs with the pair linked and unlinked. Coupling must not interfere in the linked case: carrying
// the old offset along would leave the right fader at -10 when the left one reaches 0.
TEST_P (DoubleClickTest, ADoubleClickInTheGapSetsBothFadersTo0dBAndSendsOneMessage)
{
    startAt (-10, -20, GetParam());

    group.mouseDoubleClick (makeMouseEvent (group, gapCentre(), gapCentre(), 2));

    EXPECT_EQ (group.leftSlider.getValue(), 0.0);
    EXPECT_EQ (group.rightSlider.getValue(), 0.0);
    EXPECT_EQ (group.leftValue, 0.0);
    EXPECT_EQ (group.rightValue, 0.0);
    EXPECT_EQ (log.delivered(), juce::StringArray ("volume_update"));
}

INSTANTIATE_TEST_SUITE_P (LinkedOrNot, DoubleClickTest, ::testing::Bool());

// `left` and `right` are the levels passed in and also the ones expected in the stored values; the
// shown pair is what the sliders make of them.
struct SetLevelsCase
{
    const char* name;
    double left, right, shownLeft, shownRight;
    std::vector<juce::String> messages;
};

class SetLevelsTest : public SliderStereoGroupTest,
                      public ::testing::WithParamInterface<SetLevelsCase>
{
};

TEST_P (SetLevelsTest, SetLevelsNamesEachFaderThatChangesStoresTheValuesUnclampedAndNeverCouples)
{
    const auto& c = GetParam();
    // The pair is linked on purpose. In the LeftOnly case a coupled right fader would follow the
    // left one from -20 down to -30, so its staying at -20 proves that setLevels bypasses the
    // link.
    startAt (-10, -20, true);

    group.setLevels (c.left, c.right);

    EXPECT_EQ (group.leftValue, c.left);
    EXPECT_EQ (group.rightValue, c.right);
    EXPECT_EQ (group.leftSlider.getValue(), c.shownLeft);
    EXPECT_EQ (group.rightSlider.getValue(), c.shownRight);
    EXPECT_EQ (log.delivered(), asArray (c.messages));
}

// These messages name the side and the group, unlike the plain volume_update of a user's move. In
// the OutOfRange case the group keeps 5 and -70 as given while the sliders show 0 and -63.5, so
// stored and shown values can differ.
INSTANTIATE_TEST_SUITE_P (
    FromMinus10AndMinus20, SetLevelsTest,
    ::testing::Values (SetLevelsCase { "SameValues", -10, -20, -10, -20, {} },
                       SetLevelsCase { "LeftOnly", -20, -20, -20, -20, { "volume_updateLeftCH12" } },
                       SetLevelsCase { "RightOnly", -10, -5, -10, -5, { "volume_updateRightCH12" } },
                       SetLevelsCase { "Both", 0, 0, 0, 0, { "volume_updateLeftCH12", "volume_updateRightCH12" } },
                       SetLevelsCase { "OutOfRange", 5, -70, 0, -63.5, { "volume_updateLeftCH12", "volume_updateRightCH12" } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

struct DragCase
{
    const char* name;
    bool linked;
    double left, right;
    std::vector<juce::Point<float>> pointerOffsets;
    double expectedLeft, expectedRight;
    std::vector<juce::String> messages;
};

class GapDragTest : public SliderStereoGroupTest,
                    public ::testing::WithParamInterface<DragCase>
{
};

// Each entry is one drag event, the pointer's distance from the press point.
TEST_P (GapDragTest, ADragInTheGapMovesALinkedPairByTheDistanceFromThePressAt250PixelsPerRange)
{
    const auto& c = GetParam();
    startAt (c.left, c.right, c.linked);
    const auto press = gapCentre();

    // The press comes first because the drags are measured from it: the levels at this moment are
    // the base for every drag event that follows.
    group.mouseDown (makeMouseEvent (group, press, press));

    for (const auto offset : c.pointerOffsets)
        group.mouseDrag (makeMouseEvent (group, press + offset, press));

    EXPECT_EQ (group.leftSlider.getValue(), c.expectedLeft);
    EXPECT_EQ (group.rightSlider.getValue(), c.expectedRight);
    EXPECT_EQ (group.leftValue, c.expectedLeft);
    EXPECT_EQ (group.rightValue, c.expectedRight);
    EXPECT_EQ (log.delivered(), asArray (c.messages));
}

using P = juce::Point<float>;

// A negative y is upwards, and one pixel is worth 63.5 / 250 = 0.254 dB. Five pixels up add 1.27,
// so -10 becomes -8.73 and snaps to -8.5. Each event starts again from the press values, which is
// why an offset squeezed at the top comes back: 25 pixels up from 0 and -10 hold the left fader at
// 0, and returning to the press height restores -10 on the right. The sign in the message gives
// the direction of the latest change, and an event that changes nothing sends none, so six jiggles
// of one pixel's height yield one message.
INSTANTIATE_TEST_SUITE_P (
    Cases, GapDragTest,
    ::testing::Values (DragCase { "UpFollowsThePointer", true, -10, -20, { P (0, -3), P (0, -5) }, -8.5, -18.5, { "volume_update+", "volume_update+" } },
                       DragCase { "DownFollowsThePointer", true, -10, -20, { P (0, 25) }, -16.5, -26.5, { "volume_update-" } },
                       DragCase { "TwoHundredFiftyPixelsSweepTheRange", true, -63.5, -63.5, { P (0, -250) }, 0, 0, { "volume_update+" } },
                       DragCase { "BackAtThePressHeightBackAtThePressValues", true, -10, -20, { P (0, -20), P (0, -10), P (0, 0) }, -10, -20, { "volume_update+", "volume_update-", "volume_update-" } },
                       DragCase { "ASidewaysJiggleChangesNothingMore", true, -10, -20, { P (3, -1), P (-3, -1), P (3, -1), P (-3, -1), P (3, -1), P (-3, -1) }, -9.5, -19.5, { "volume_update+" } },
                       DragCase { "AtTheTopTheOffsetShrinksAndComesBack", true, 0, -10, { P (0, -25), P (0, 0) }, 0, -10, { "volume_update+", "volume_update-" } },
                       DragCase { "Unlinked", false, -10, -20, { P (0, -30), P (0, 40) }, -10, -20, {} }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// One notch of an X11 mouse wheel.
constexpr float wheelNotch = 50.0f / 256.0f;

// `delta` is the vertical wheel movement, positive for up.
struct WheelCase
{
    const char* name;
    bool linked;
    double left, right;
    float delta;
    double expectedLeft, expectedRight;
    std::vector<juce::String> messages;
};

class GapWheelTest : public SliderStereoGroupTest,
                     public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P (GapWheelTest, AWheelTurnInTheGapMovesALinkedPairTheWayItMovesAFader)
{
    const auto& c = GetParam();
    startAt (c.left, c.right, c.linked);

    // The fields are the horizontal delta, the vertical delta, and the flags for reversed, smooth
    // and inertial scrolling.
    juce::MouseWheelDetails wheel { 0.0f, c.delta, false, false, false };
    group.mouseWheelMove (makeMouseEvent (group, gapCentre(), gapCentre()), wheel);

    EXPECT_EQ (group.leftSlider.getValue(), c.expectedLeft);
    EXPECT_EQ (group.rightSlider.getValue(), c.expectedRight);
    EXPECT_EQ (group.leftValue, c.expectedLeft);
    EXPECT_EQ (group.rightValue, c.expectedRight);
    EXPECT_EQ (log.delivered(), asArray (c.messages));
}

// One notch moves the pair by 2 dB. A turn too small to reach the next step still moves it by one
// step of 0.5 dB, whereas a delta of exactly zero moves nothing and sends nothing. At the top the
// left fader stays at 0 while the right one goes on rising from -10 to -8.
INSTANTIATE_TEST_SUITE_P (
    Cases, GapWheelTest,
    ::testing::Values (WheelCase { "UpRaises", true, -10, -20, wheelNotch, -8, -18, { "volume_update+" } },
                       WheelCase { "DownLowers", true, -10, -20, -wheelNotch, -12, -22, { "volume_update-" } },
                       WheelCase { "ATinyTurnMovesOneStep", true, -10, -20, 0.01f, -9.5, -19.5, { "volume_update+" } },
                       WheelCase { "NoVerticalDelta", true, -10, -20, 0.0f, -10, -20, {} },
                       WheelCase { "AtTheTopTheOffsetShrinks", true, 0, -10, wheelNotch, 0, -8, { "volume_update+" } },
                       WheelCase { "Unlinked", false, -10, -20, wheelNotch, -10, -20, {} }),
    [] (const auto& info)
    { return std::string (info.param.name); });

class WheelLikeAFaderTest : public SliderStereoGroupTest,
                            public ::testing::WithParamInterface<float>
{
};

// Takes JUCE's own wheel handling as the reference instead of fixed numbers: the turn is given
// first to one fader, then to the gap, and both must end at the same value.
TEST_P (WheelLikeAFaderTest, AWheelTurnInTheGapMovesThePairAsFarAsTheSameTurnMovesOneFader)
{
    // Unlinked, so that the turn moves the right fader alone. Starting from -30 leaves room in
    // both directions.
    startAt (-30, -30, false);
    group.rightSlider.mouseWheelMove (makeMouseEvent (group.rightSlider, {}, {}), { 0.0f, GetParam(), false, false, false });
    const auto onTheFader = group.rightSlider.getValue();

    // Puts both faders back to -30, so the second turn starts from the same value as the first.
    startAt (-30, -30, true);
    group.mouseWheelMove (makeMouseEvent (group, gapCentre(), gapCentre()), { 0.0f, GetParam(), false, false, false });

    // Guards the comparison below, which would also hold if neither turn had moved anything.
    EXPECT_NE (onTheFader, -30.0);
    EXPECT_EQ (group.leftSlider.getValue(), onTheFader);
    EXPECT_EQ (group.rightSlider.getValue(), onTheFader);
}

// Test names may hold only letters, digits and underscores, so the cases are named by index and
// not by their fractional values.
INSTANTIATE_TEST_SUITE_P (Turns, WheelLikeAFaderTest, ::testing::Values (wheelNotch, -wheelNotch, 2 * wheelNotch, 0.01f, -1.0f),
                          [] (const auto& info)
                          { return "Turn" + std::to_string (info.index); });

struct HoverCase
{
    const char* name;
    juce::Point<float> position;
    bool inGap;
};

class GapHoverTest : public SliderStereoGroupTest,
                     public ::testing::WithParamInterface<HoverCase>
{
};

// At the unscaled size the fader centre lines are x 12 and 42 and the faders start at y 9.
TEST_P (GapHoverTest, ThePointerCountsAsInTheGapFromTwoPixelsRightOfTheLeftCentreLineToTheRightCentreLine)
{
    const auto& c = GetParam();

    group.mouseMove (makeMouseEvent (group, c.position, c.position));
    EXPECT_EQ (group.mouseInGap, c.inGap);

    // The flag is first set to the wrong answer, so the press has to work out the position itself
    // and cannot pass on what the move left behind.
    group.mouseInGap = ! c.inGap;
    group.mouseDown (makeMouseEvent (group, c.position, c.position));
    EXPECT_EQ (group.mouseInGap, c.inGap);
}

// The left centre line at 12 plus the margin of 2 makes 14 the first column inside, and 42 is the
// first one outside. Vertically the gap starts at 9 - 2 = 7 and is 321 high, so 327 is the last
// row inside and 328 is already out.
INSTANTIATE_TEST_SUITE_P (Positions, GapHoverTest,
                          ::testing::Values (HoverCase { "Between", { 27.0f, 160.0f }, true },
                                             HoverCase { "FirstColumn", { 14.0f, 160.0f }, true },
                                             HoverCase { "LastColumn", { 41.0f, 160.0f }, true },
                                             HoverCase { "LeftCentreLine", { 13.0f, 160.0f }, false },
                                             HoverCase { "RightCentreLine", { 42.0f, 160.0f }, false },
                                             HoverCase { "TopRow", { 27.0f, 7.0f }, true },
                                             HoverCase { "AboveTheTop", { 27.0f, 6.0f }, false },
                                             HoverCase { "BottomRow", { 27.0f, 327.0f }, true },
                                             HoverCase { "BelowTheBottom", { 27.0f, 328.0f }, false }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

class LayoutTest : public SliderStereoGroupTest,
                   public ::testing::WithParamInterface<double>
{
};

TEST_P (LayoutTest, TheRightFaderTakesOnlyItsOwnXAndTheGapRunsBetweenTheFaderCentres)
{
    group.rightBounds = { 30, 50, 10, 5 };
    group.setBounds (group.getNewPos (GetParam(), GetParam()));
    // JUCE calls resized from setBounds only when the size changes. At scale 1.0 the group already
    // has its size of 65 by 330, so the layout has to be asked for explicitly.
    group.resized();

    const auto left = group.leftSlider.getBounds();
    const auto right = group.rightSlider.getBounds();

    // The expected values come from the bounds the group has just worked out, not from fixed
    // numbers, so the same checks hold at scales such as 0.37 where rounding comes into play.
    EXPECT_EQ (left, juce::Rectangle<int> (group.leftBounds.x, group.leftBounds.y, group.leftBounds.width, group.leftBounds.height));
    EXPECT_EQ (right, left.withX (group.rightBounds.x));
    EXPECT_EQ (group.gapArea.getX(), left.getX() + left.getWidth() / 2 + group.gapMargin);
    EXPECT_EQ (group.gapArea.getRight(), right.getX() + right.getWidth() / 2);
    EXPECT_EQ (group.gapArea.getY(), right.getY() - group.gapMargin);
    EXPECT_EQ (group.gapArea.getHeight(), left.getHeight());
}

INSTANTIATE_TEST_SUITE_P (Scales, LayoutTest, ::testing::Values (1.0, 0.5, 0.75, 0.37, 1.6));

struct PlacementCase
{
    int baseX, expectedX;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

// The y is 75 / 2 = 37.5, rounded to 38, plus the unscaled menu bar of 24. The width of 32.5 goes
// down to 32. The group is used without configSliders, so getNewPos has to cope without a
// look-and-feel.
TEST_P (PlacementTest, AtHalfSizeEveryGroupGetsItsRoundedHalfRectangleWithHalvesToEven)
{
    SliderStereoGroup group ("CH12");
    fillLikeThePanel (group, GetParam().baseX, 24);

    EXPECT_EQ (group.getNewPos (0.5, 0.5), juce::Rectangle<int> (GetParam().expectedX, 38 + 24, 32, 165));
}

INSTANTIATE_TEST_SUITE_P (PanelGroups, PlacementTest,
                          ::testing::Values (PlacementCase { 65, 32 }, PlacementCase { 195, 98 },
                                             PlacementCase { 325, 162 }, PlacementCase { 455, 228 },
                                             PlacementCase { 633, 316 }),
                          [] (const auto& info)
                          { return "BaseX" + std::to_string (info.param.baseX); });

TEST_F (SliderStereoGroupTest, AtHalfSizeTheFadersAndKnobsGetEachSizeRoundedOnce)
{
    // Called for its side effects: besides returning the group's rectangle, getNewPos updates both
    // fader bounds and rescales the knobs in the shared look. The fader sizes of 12.5 and 160.5
    // become 12 and 160, and the y of 4.5 becomes 4.
    group.getNewPos (0.5, 0.5);

    EXPECT_EQ (juce::Rectangle<int> (group.leftBounds.x, group.leftBounds.y, group.leftBounds.width, group.leftBounds.height),
               juce::Rectangle<int> (0, 4, 12, 160));
    EXPECT_EQ (juce::Rectangle<int> (group.rightBounds.x, group.rightBounds.y, group.rightBounds.width, group.rightBounds.height),
               juce::Rectangle<int> (15, 4, 12, 160));

    for (const auto* knob : { &look.normalThumb, &look.highlightThumb })
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (0, 0, 11, 16));
}

TEST_F (SliderStereoGroupTest, AScaleThatLeavesTheFadersNoHeightKeepsTheirRectanglesAndKnobs)
{
    // Gives the bounds and knobs a valid state at full size, which the tiny scale must leave
    // untouched.
    group.getNewPos (1.0, 1.0);
    // A juce::Image is a shared handle and comparing two of them asks whether they refer to the
    // same pixels, so the last check fails if the knob is replaced, even by an identical one.
    const auto knob = look.normalThumb;

    // A height of 321 * 0.001 rounds to 0.
    group.getNewPos (0.001, 0.001);

    EXPECT_EQ (group.leftBounds.height, 321);
    EXPECT_EQ (group.rightBounds.x, 30);
    EXPECT_TRUE (look.normalThumb == knob);
}

class CentreMarkTest : public SliderStereoGroupTest,
                       public ::testing::WithParamInterface<bool>
{
};

TEST_P (CentreMarkTest, TheRescaledHighlightedKnobCarriesARedCentreLineOnlyWhenAskedAndTheSourceNever)
{
    look.markHighlightCentre = GetParam();
    // A plain assignment would share the pixels with the source, and a mark drawn into the source
    // would then show up in both and go unnoticed. createCopy gives independent pixels to compare
    // with.
    const auto source = look.highlightThumbSource.createCopy();

    // At full scale the knob keeps its source size, so the same coordinates can be compared in
    // both images.
    group.getNewPos (1.0, 1.0);

    const auto centre = look.highlightThumb.getPixelAt (knobWidth / 2, knobHeight / 2);
    const auto plain = source.getPixelAt (knobWidth / 2, knobHeight / 2);

    // The centre is tested only for being redder and less green than before, which does not tie
    // the test to an exact mark colour.
    if (GetParam())
    {
        EXPECT_GT (centre.getRed(), plain.getRed());
        EXPECT_LT (centre.getGreen(), plain.getGreen());
    }
    else
    {
        EXPECT_EQ (centre, plain);
    }

    for (auto y = 0; y < knobHeight; ++y)
        for (auto x = 0; x < knobWidth; ++x)
            ASSERT_EQ (look.highlightThumbSource.getPixelAt (x, y), source.getPixelAt (x, y)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P (MarkOrNot, CentreMarkTest, ::testing::Bool());

/** Two pairs on the one look-and-feel, as the panel has them: one linked, one not, the linked
    one placed and switched first or last. */
class TwoPairsTest : public SliderStereoGroupTest,
                     public ::testing::WithParamInterface<bool>
{
protected:
    // The base constructor has already configured the first pair on the same look, so the second
    // one has to fit in without disturbing it.
    TwoPairsTest()
    {
        other.stopHighlightPolling();
        fillLikeThePanel (other, 195);
        other.linkButton = &otherLink;
        other.configSliders (look, {}, {});
    }

    // Both pairs rescale the knobs of the one shared look, so the second call replaces what the
    // first one made. Each pair still has to show its own state afterwards.
    void place (double scale)
    {
        for (auto* pair : { &group, &other })
            pair->setBounds (pair->getNewPos (scale, scale));
    }

    juce::ToggleButton otherLink;
    // Declared after its button, and destroyed before both that and the look in the base class.
    SliderStereoGroup other { "CH34" };
};

TEST_P (TwoPairsTest, EachPairShowsItsOwnLinkStateBeforeAndAfterAResize)
{
    const auto linkedFirst = GetParam();
    link.setToggleState (linkedFirst, juce::dontSendNotification);
    otherLink.setToggleState (! linkedFirst, juce::dontSendNotification);
    // The parameter swaps the roles while the order of placing and switching stays the same, so
    // the linked pair is handled first in one run and last in the other.
    auto& linked = linkedFirst ? group : other;
    auto& unlinked = linkedFirst ? other : group;

    // The scaled knobs must exist before the pairs choose between them.
    place (1.0);
    group.switchLookAndFeel();
    other.switchLookAndFeel();

    // Starts with an unchanged size, then shrinks, grows and returns to full size.
    // switchLookAndFeel is not called again inside the loop, so each pair has to keep its knob
    // through the rescaling.
    for (const auto scale : { 1.0, 0.5, 0.75, 1.0 })
    {
        place (scale);
        SCOPED_TRACE ("at scale " + std::to_string (scale));

        for (auto* fader : { &linked.leftSlider, &linked.rightSlider })
            EXPECT_EQ (drawnKnobColour (*fader, look), highlightColour);

        for (auto* fader : { &unlinked.leftSlider, &unlinked.rightSlider })
            EXPECT_EQ (drawnKnobColour (*fader, look), normalColour);
    }
}

INSTANTIATE_TEST_SUITE_P (LinkedPairFirstOrLast, TwoPairsTest, ::testing::Bool());

TEST_F (SliderStereoGroupTest, WhileAMouseButtonIsHeldThePollKeepsThePointerState)
{
    // The modifier state is global to JUCE, so it is saved here and put back at the end; otherwise
    // later tests would see a mouse button held down.
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Without a button the highlight follows mouseInGap, which makes the kept pointer state
    // visible in highlightShown.
    group.linkButton = nullptr;

    for (const auto inGap : { true, false })
    {
        group.mouseInGap = inGap;
        // Runs one poll by hand. With the button down it must leave mouseInGap alone, wherever the
        // real pointer is, and still bring the highlight into line with it.
        group.timerCallback();
        EXPECT_EQ (group.mouseInGap, inGap);
        EXPECT_EQ (group.highlightShown, inGap);
    }

    juce::ModifierKeys::currentModifiers = previous;
}

// Builds its own group because the fixture stops the polling that is under test here.
TEST (SliderStereoGroupPoll, TogglingTheLinkButtonShowsTheHighlightedKnobsAtTheNextPoll)
{
    QuorSliderLookAndFeel look;
    giveKnobs (look);
    juce::ToggleButton link;
    SliderStereoGroup group ("CH12");
    fillLikeThePanel (group, 65);
    group.linkButton = &link;
    group.configSliders (look, {}, {});
    // Produces the scaled knobs, without which there would be no knob colour to read. The returned
    // rectangle is not needed.
    group.getNewPos (1.0, 1.0);

    group.setBounds (0, 0, 65, 330);

    // Toggled without notification, so no click callback can update the knobs and the change has
    // to be picked up by the poll while the message loop runs.
    link.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (pumpUntil ([&]
                            { return drawnKnobColour (group.leftSlider, look) == highlightColour; },
                            5000));

    link.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (pumpUntil ([&]
                            { return drawnKnobColour (group.leftSlider, look) == normalColour; },
                            5000));
}
} // namespace
