#include "controls/LevelMeter2.h"
#include "controls/PixelDensity.h"
#include "resources/ImageRescale.h"

#include "ControlsTestHelpers.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
const auto litColour = juce::Colour (0xff20c020);
const auto unlitColour = juce::Colour (0xff202020);

// Google Test allows no minus sign in a test's name, so -128 becomes "Minus128" while 9 stays "9".
std::string signedName (int value)
{
    return (value < 0 ? "Minus" : "") + std::to_string (std::abs (value));
}

juce::Image solidStrip (juce::Colour colour)
{
    // The pixels start uncleared, which is fine because the next line fills the whole strip.
    juce::Image strip (juce::Image::RGB, 18, 292, false);
    strip.clear (strip.getBounds(), colour);
    return strip;
}

/** A meter set up as the panel does: copies of the lit strip, the unlit strip itself. */
class LevelMeter2Test : public ::testing::Test
{
protected:
    LevelMeter2Test()
    {
        const auto lit = solidStrip (litColour);
        const auto unlit = solidStrip (unlitColour);
        // juce::Image is a reference-counted handle; createCopy is what gives a source and its
        // shown strip pixels of their own.
        meter.litSource = lit.createCopy();
        meter.litImage = lit.createCopy();
        meter.unlitSource = unlit.createCopy();
        meter.unlitImage = unlit;
        // Sized once all four images are in place, because a resize redraws the shown strips from
        // the two sources.
        meter.setSize (lit.getWidth(), lit.getHeight());
    }

    // Puts a value in the byte and runs one tick on the calling thread. It moves the level only
    // after setLevelSource (&rawLevel); without a source the meter keeps the level it has.
    int tickWith (int raw)
    {
        rawLevel = (juce::int8) raw;
        meter.timerCallback();
        return meter.level;
    }

    // Declared before the meter and so destroyed after it, as the meter keeps a pointer to this
    // byte.
    juce::int8 rawLevel = 0;
    LevelMeter2 meter;
};

// A value for the byte and the level that a meter at 0 must show one tick later.
struct MappingCase
{
    int raw, level;
};

class LevelMappingTest : public LevelMeter2Test,
                         public ::testing::WithParamInterface<MappingCase>
{
};

TEST_P (LevelMappingTest, ARawValueLiftsASilentMeterToItsLogarithmicLevelInOneTick)
{
    meter.setLevelSource (&rawLevel);

    EXPECT_EQ (tickWith (GetParam().raw), GetParam().level);
}

// The curve is steep at the quiet end: raw 1 already gives 18 and raw 9 gives 60, while 100 to 123
// adds just five levels. 123, 124 and 127 share the top level of 126, and negative values count as
// silence down to -128.
INSTANTIATE_TEST_SUITE_P (RawToLevel, LevelMappingTest,
                          ::testing::Values (MappingCase { 0, 0 }, MappingCase { 1, 18 }, MappingCase { 2, 28 },
                                             MappingCase { 9, 60 }, MappingCase { 31, 91 }, MappingCase { 63, 109 },
                                             MappingCase { 100, 121 }, MappingCase { 123, 126 },
                                             MappingCase { 124, 126 }, MappingCase { 127, 126 },
                                             MappingCase { -1, 0 }, MappingCase { -128, 0 }),
                          [] (const auto& info)
                          { return "Raw" + signedName (info.param.raw); });

/** Stands in for the meter's cached image to count the repaints the meter asks for. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (int& counter) :
        repaints (counter) {}

    void paint (juce::Graphics&) override {}
    // Counts the request and gives true in one go. True tells JUCE to carry the repaint on to the
    // parent or window; false would end it here.
    bool invalidateAll() override { return ++repaints > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++repaints > 0; }
    void releaseResources() override {}

private:
    // The meter takes ownership of the counter, so the count lives in an int of the test's, which
    // can read and reset it.
    int& repaints;
};

struct TickCase
{
    const char* name;
    int startLevel, raw, level;
};

class LevelTickTest : public LevelMeter2Test,
                      public ::testing::WithParamInterface<TickCase>
{
};

// One tick from a level set by hand. A rise goes the whole way, a fall is limited, and the repaint
// count must be one if the level moved and zero if it held.
TEST_P (LevelTickTest, TheLevelRisesAtOnceAndFallsByAtMostTwoPerTickAndOnlyAMoveRepaints)
{
    auto repaints = 0;
    // JUCE drops the repaint requests of an invisible component before they reach its cached
    // image, so the count would stay at zero.
    meter.setVisible (true);
    meter.setCachedComponentImage (new RepaintCounter (repaints));
    // Installing a cached image asks for a repaint of its own, which must not be taken for the
    // tick's.
    repaints = 0;

    meter.setLevelSource (&rawLevel);
    meter.level = GetParam().startLevel;

    EXPECT_EQ (tickWith (GetParam().raw), GetParam().level);

    // The same level draws the same rows, so a steady or silent meter asks for no painting.
    EXPECT_EQ (repaints, GetParam().level != GetParam().startLevel ? 1 : 0);
}

// Raw 9 stands for level 60, so a meter at 60 holds. Raw 0 wants 0, but the tick stops at 58. From
// 2 the fall is one, to 1, and the next one reaches 0.
INSTANTIATE_TEST_SUITE_P (Cases, LevelTickTest,
                          ::testing::Values (TickCase { "EqualLevelHolds", 60, 9, 60 },
                                             TickCase { "LouderRisesAtOnce", 60, 63, 109 },
                                             TickCase { "QuieterFallsByTwo", 60, 0, 58 },
                                             TickCase { "NegativeFallsLikeSilence", 60, -5, 58 },
                                             TickCase { "FromTwoFallsByOne", 2, -5, 1 },
                                             TickCase { "FromOneFallsByOne", 1, 0, 0 },
                                             TickCase { "NegativeStaysAtZero", 0, -1, 0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (LevelMeter2Test, AfterTheLoudestValueThenSilenceTheLevelFallsByTwoThenOneToZero)
{
    meter.setLevelSource (&rawLevel);
    // Takes the meter to 126, so that the first silent tick gives 124.
    tickWith (123);

    std::vector<int> levels;

    // The fall takes 64 ticks; the limit of 200 ends the loop if the level ever sticks above zero.
    while (meter.level > 0 && levels.size() < 200)
        levels.push_back (tickWith (0));

    std::vector<int> expected;

    // 62 values, 124 down to 2. The last two steps are one each and are added below.
    for (auto level = 124; level >= 2; level -= 2)
        expected.push_back (level);

    expected.push_back (1);
    expected.push_back (0);
    EXPECT_EQ (levels, expected);
}

TEST_F (LevelMeter2Test, AfterAResizeTheStripsAreRedrawnFromTheUnscaledImages)
{
    const auto striped = makeStripedStrip (18, 292, litColour, unlitColour);
    meter.litSource = striped;
    meter.unlitSource = striped;

    // The meter already measures 18 by 292, and JUCE does not report a resize to the same size, so
    // it goes through half size first. Strips enlarged from the halved ones would have lost rows,
    // so an exact match at the end shows that the sources were used.
    meter.setSize (9, 146);
    EXPECT_EQ (meter.litImage.getBounds(), juce::Rectangle<int> (0, 0, 9, 146));

    meter.setSize (18, 292);

    for (const auto* image : { &meter.litImage, &meter.unlitImage })
        for (auto y = 0; y < 292; ++y)
            ASSERT_EQ (image->getPixelAt (4, y), striped.getPixelAt (4, y)) << y;
}

// Rows count from the top. A first lit row of 292 lies one past the last row, 291, and so means
// that nothing is lit.
struct LitRowsCase
{
    int level, firstLitRow;
};

class LitRowsTest : public LevelMeter2Test,
                    public ::testing::WithParamInterface<LitRowsCase>
{
};

TEST_P (LitRowsTest, TheLitStripCoversTheRowsFromTheLevelDown)
{
    // Set by hand without a tick, so the byte's mapping plays no part here.
    meter.level = GetParam().level;

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    // Read after the snapshot, because the painting brings litTop up to date with a level that was
    // set by hand.
    EXPECT_EQ (meter.litTop, GetParam().firstLitRow);

    // Checks the first and last columns of the 18. At level 64, rows 0 to 145 must be unlit and
    // rows 146 to 291 lit.
    for (auto y = 0; y < image.getHeight(); ++y)
        for (const auto x : { 0, 17 })
            ASSERT_EQ (image.getPixelAt (x, y), y >= GetParam().firstLitRow ? litColour : unlitColour) << x << ", " << y;
}

// On a 292 px meter: level 126 lights rows 5 to 291, level 0 none.
INSTANTIATE_TEST_SUITE_P (OnTheBaseSizedMeter, LitRowsTest,
                          ::testing::Values (LitRowsCase { 126, 5 }, LitRowsCase { 64, 146 }, LitRowsCase { 1, 290 },
                                             LitRowsCase { 0, 292 }),
                          [] (const auto& info)
                          { return "Level" + std::to_string (info.param.level); });

class MeterRepaintTest : public LevelMeter2Test,
                         public ::testing::WithParamInterface<bool>
{
};

TEST_P (MeterRepaintTest, OnlyAMeterWithALevelSourceChangesItsLevelAndRepaints)
{
    const auto hasSource = GetParam();
    auto repaints = 0;
    meter.setVisible (true);
    meter.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;

    // Raw 100 stands for 121, well above the 50 set below, so a meter that reads the byte must
    // move and ask for one repaint. One without a source must do neither.
    rawLevel = 100;
    meter.setLevelSource (hasSource ? &rawLevel : nullptr);
    meter.level = 50;
    meter.timerCallback();

    EXPECT_EQ (meter.level, hasSource ? 121 : 50);
    EXPECT_EQ (repaints, hasSource ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (WithAndWithoutSource, MeterRepaintTest, ::testing::Bool());

// Calls no tick by hand: the level can reach 121 only if giving the source has started the ticker.
// Taking the source away must stop the polling at once, with no further tick.
TEST_F (LevelMeter2Test, AMeterPollsOnlyWhileItHasALevelSource)
{
    EXPECT_FALSE (meter.isPolling());
    rawLevel = 100;

    meter.setLevelSource (&rawLevel);
    EXPECT_TRUE (meter.isPolling());
    EXPECT_TRUE (pumpUntil ([this]
                            { return meter.level == 121; },
                            5000))
        << "the meters' ticker reads the source";

    meter.setLevelSource (nullptr);
    EXPECT_FALSE (meter.isPolling());
    EXPECT_EQ (meter.getLevelSource(), nullptr);
}

// The level before the tick, the byte it reads, and whether the meter must still be polling
// afterwards.
struct RestCase
{
    const char* name;
    int startLevel, raw;
    bool pollsOn;
};

class MeterRestTest : public LevelMeter2Test,
                      public ::testing::WithParamInterface<RestCase>
{
};

// Rest needs both a level of 0 after the tick and a byte that gives no level. From 1 with raw 0
// the bar reaches 0 and the meter rests in that same tick; a steady 60 with raw 9 keeps polling
// although nothing moves.
TEST_P (MeterRestTest, AMeterRestsOnlyOnceItsBarHasFallenAndItsByteReadsSilence)
{
    meter.setLevelSource (&rawLevel);
    meter.level = GetParam().startLevel;

    tickWith (GetParam().raw);

    EXPECT_EQ (meter.isPolling(), GetParam().pollsOn);
}

INSTANTIATE_TEST_SUITE_P (Cases, MeterRestTest,
                          ::testing::Values (RestCase { "SilentAndFallenRests", 0, 0, false },
                                             RestCase { "NoLevelAndFallenRests", 0, -1, false },
                                             RestCase { "FallingToZeroRests", 1, 0, false },
                                             RestCase { "StillFallingPolls", 60, 0, true },
                                             RestCase { "RisingPolls", 0, 9, true },
                                             RestCase { "SteadyPolls", 60, 9, true }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (LevelMeter2Test, AMeterThatWasLoudFallsAllTheWayBeforeItRests)
{
    meter.setLevelSource (&rawLevel);
    tickWith (123);

    auto ticks = 0;

    // Ends when the meter puts itself to rest. The tick that reaches 0 is counted too: 126 to 2
    // takes 62 ticks, then 1 and 0 make 64.
    while (meter.isPolling() && ticks < 200)
    {
        tickWith (0);
        ++ticks;
    }

    EXPECT_EQ (meter.level, 0);
    EXPECT_EQ (ticks, 64) << "62 falls by two, two by one";
}

TEST_F (LevelMeter2Test, ARestingMeterToldItMayRiseShowsTheLevelAtOnceAndPollsAgain)
{
    meter.setLevelSource (&rawLevel);
    // Level and byte are both 0, so one tick is enough to put the meter to rest.
    tickWith (0);
    ASSERT_FALSE (meter.isPolling());

    rawLevel = 100;
    // A resting meter no longer looks at its byte, so whoever raises the byte has to tell it. The
    // call itself takes the level to 121 and starts the polling again.
    meter.levelMayHaveRisen();

    EXPECT_EQ (meter.level, 121) << "no tick's wait before the first movement";
    EXPECT_TRUE (meter.isPolling());
    EXPECT_TRUE (pumpUntil ([this]
                            {
                                // With the byte silent, the ticker's next tick takes 121 to 119.
                                // No tick is called by hand here, so a lower level proves that the
                                // ticker is running.
                                rawLevel = 0;
                                return meter.level < 121; },
                            5000))
        << "the ticker reads it again";
}

// This meter was never given a byte to read, so the call must not start the polling.
TEST_F (LevelMeter2Test, AMeterWithoutASourceStaysAtRestWhenToldItMayRise)
{
    meter.levelMayHaveRisen();

    EXPECT_FALSE (meter.isPolling());
}

struct PartialRepaintCase
{
    const char* name;
    double density;
};

/** Keeps the areas a meter asks to have repainted. */
class RepaintAreas final : public juce::CachedComponentImage
{
public:
    explicit RepaintAreas (juce::RectangleList<int>& areasToKeep) :
        areas (areasToKeep) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A request for the whole meter carries no area. A square of 65536 units covers the
        // largest strip used here, so the redraw that follows takes in the entire picture.
        areas.add ({ 0, 0, 1 << 16, 1 << 16 });
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }

    void releaseResources() override {}

private:
    juce::RectangleList<int>& areas;
};

// Keeps the meter off the desktop and gives it its density and matching strips directly, so that
// whole and partial drawings can be made into plain images.
class MeterPartialRepaintTest : public ::testing::TestWithParam<PartialRepaintCase>
{
protected:
    MeterPartialRepaintTest()
    {
        // Rows of their own in both strips, so that a row drawn from the wrong strip, or left
        // from an earlier level, shows.
        const auto lit = makeStripedStrip (18, 292, juce::Colour (0xff20c020), juce::Colour (0xff60f060));
        const auto unlit = makeStripedStrip (18, 292, juce::Colour (0xff202020), juce::Colour (0xff404050));
        meter.litSource = lit;
        meter.unlitSource = unlit;
        meter.setSize (18, 292);
        // Density and strips are set after setSize, since a resize redraws both strips from the
        // sources and would replace the ones made for this density.
        meter.density = GetParam().density;
        meter.litImage = rescaleCleanly (lit, pixels (18), pixels (292));
        meter.unlitImage = rescaleCleanly (unlit, pixels (18), pixels (292));
        meter.setVisible (true);
        meter.setCachedComponentImage (new RepaintAreas (areas));
    }

    // At 1.5 the 18 by 292 strip becomes 27 by 438 pixels. At 1.25 the height is exactly 365, but
    // the width of 22.5 has to be rounded.
    int pixels (int layoutUnits) const { return juce::roundToInt (layoutUnits * GetParam().density); }

    /** The meter drawn as the window draws it: into the screen's pixels, within the clip, over
        what the panel behind it paints there. */
    void drawInto (juce::Image& screen, juce::Rectangle<int> screenClip)
    {
        juce::Graphics g (screen);
        // Clipped before the scale is added, so the clip is in screen pixels while the meter
        // paints in layout units.
        g.reduceClipRegion (screenClip);
        // Wipes the clip to a colour that neither strip holds, so pixels the meter fails to cover
        // cannot pass for old ones that happen to be right.
        g.fillAll (juce::Colour (0xff8080ff));
        g.addTransform (juce::AffineTransform::scale ((float) GetParam().density));
        meter.paint (g);
    }

    juce::Image drawnWhole()
    {
        juce::Image screen (juce::Image::ARGB, pixels (18), pixels (292), true);
        drawInto (screen, screen.getBounds());
        return screen;
    }

    juce::RectangleList<int> areas;
    juce::int8 rawLevel = 0;
    LevelMeter2 meter;
};

TEST_P (MeterPartialRepaintTest, RepaintingOnlyTheAreasAMeterAsksForDrawsWhatAWholeRepaintDraws)
{
    meter.setLevelSource (&rawLevel);
    // The one full drawing this picture gets. From here on it changes only within the areas the
    // meter asks for.
    auto screen = drawnWhole();

    // Rises, falls by two and by one, a hold, jumps both ways, as music moves a meter.
    for (const auto raw : { 123, 0, 0, 31, 31, 9, 100, 1, 0, 63, 2, 0, 0, 0, 120, 5 })
    {
        // On the first pass this also drops the request made when the fixture installed the
        // collector.
        areas.clear();
        rawLevel = (juce::int8) raw;
        meter.timerCallback();

        // The window repaints whole screen pixels around each layout area, as JUCE's peer does.
        for (const auto& area : areas)
            drawInto (screen, (area.toFloat() * (float) GetParam().density).getSmallestIntegerContainer());

        // Drawn afresh at every step, while the other picture carries all its partial drawings
        // along. A row the meter forgot to ask for stays stale there and differs here.
        const auto whole = drawnWhole();

        for (auto y = 0; y < whole.getHeight(); ++y)
            for (auto x = 0; x < whole.getWidth(); ++x)
                ASSERT_EQ (screen.getPixelAt (x, y), whole.getPixelAt (x, y)) << "raw " << raw << ", level " << meter.level << ": " << x << ", " << y;
    }
}

// Fractional densities put row edges inside a pixel: at 1.5 the top of row 5 lies at 7.5, so its
// repaint begins at pixel 7 and also touches the row above.
INSTANTIATE_TEST_SUITE_P (AtEachDensity, MeterPartialRepaintTest,
                          ::testing::Values (PartialRepaintCase { "At100Percent", 1.0 },
                                             PartialRepaintCase { "At150Percent", 1.5 },
                                             PartialRepaintCase { "At200Percent", 2.0 },
                                             PartialRepaintCase { "At125Percent", 1.25 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// Chosen when the assignment tested by the specialisation below does not compile for the given
// type.
template <typename Meter, typename = void>
struct HasAssignableLevelSource : std::false_type
{
};

// Matches when code outside the class can write levelSource = nullptr. Access is checked during
// substitution, so a private member leads to the false case above, not to a compile error.
template <typename Meter>
struct HasAssignableLevelSource<Meter, std::void_t<decltype (std::declval<Meter&>().levelSource = nullptr)>> : std::true_type
{
};

TEST (LevelMeter2Source, IsGivenOnlyThroughTheCallThatStartsThePolling)
{
    // A source set past that call would never be polled.
    EXPECT_FALSE (HasAssignableLevelSource<LevelMeter2>::value);
}

struct OpacityCase
{
    const char* name;
    double density;
    bool litStripSeeThrough, unlitStripSeeThrough;
    bool opaque;
};

/** A striped strip without alpha, as the panel's artwork is, or with alpha and a see-through row. */
juce::Image stripForOpacity (juce::Colour even, juce::Colour odd, bool seeThrough)
{
    auto strip = makeStripedStrip (18, 292, even, odd);

    // RGB has no alpha channel, so this strip cannot have see-through pixels.
    if (! seeThrough)
        return strip.convertedToFormat (juce::Image::RGB);

    // Row 200 lies above the bar at level 0 and inside it at level 64, whose first lit row is 146,
    // so the levels drawn below meet it in both roles.
    for (auto x = 0; x < strip.getWidth(); ++x)
        strip.setPixelAt (x, 200, juce::Colours::transparentBlack);

    return strip;
}

/** Within one step of each component: the renderer and Colour round a blend differently. */
bool sameToTheRounding (juce::Colour drawn, juce::Colour expected)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int) a - (int) b) <= 1; };
    return near (drawn.getAlpha(), expected.getAlpha()) && near (drawn.getRed(), expected.getRed()) && near (drawn.getGreen(), expected.getGreen()) && near (drawn.getBlue(), expected.getBlue());
}

/** A meter in a window on the desktop at a scale, its strips made for the screen from striped
    sources, as the panel makes them. */
class MeterOpacityTest : public ::testing::TestWithParam<OpacityCase>
{
protected:
    MeterOpacityTest()
    {
        // The scale belongs to the whole desktop, not to this window, so the destructor sets it
        // back to 1 for the tests that follow.
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) GetParam().density);
        meter.litSource = stripForOpacity (juce::Colour (0xff20c020), juce::Colour (0xff60f060), GetParam().litStripSeeThrough);
        meter.unlitSource = stripForOpacity (juce::Colour (0xff202020), juce::Colour (0xff404050), GetParam().unlitStripSeeThrough);
        window.addAndMakeVisible (meter);
        // An odd position on purpose matters at fractional densities: at 1.5 the left edge lies at
        // 16.5, half way into a pixel, while at 2 it falls exactly on 22.
        meter.setBounds (11, 13, 18, 292);
        window.setBounds (100, 100, 40, 320);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~MeterOpacityTest() override
    {
        window.removeFromDesktop();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    int pixels (int layoutUnits) const { return juce::roundToInt (layoutUnits * GetParam().density); }

    // Declared before the window, so the window is destroyed first and lets go of its child while
    // the meter still exists.
    LevelMeter2 meter;
    juce::Component window;
};

TEST_P (MeterOpacityTest, IsOpaqueOnlyWhereItsUnlitStripFillsEachOfItsScreenPixels)
{
    // Without the right density the next check would say nothing about this case. The densities
    // used are exact in float, so they compare equal after the conversion.
    ASSERT_EQ (meter.density, GetParam().density);
    // JUCE paints nothing behind an opaque component, so a meter that claimed it wrongly would
    // leave pixels undefined. A see-through lit strip does no harm, as the unlit one lies under
    // it.
    EXPECT_EQ (meter.isOpaque(), GetParam().opaque);
}

TEST_P (MeterOpacityTest, DrawnAloneShowsTheUnlitStripAboveItsLevelAndTheLitOneOverItBelow)
{
    for (const auto level : { 0, 1, 64, 100, 126 })
    {
        meter.level = level;

        // As the window draws it: nothing under an opaque meter, the panel's paint under another.
        const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, (float) GetParam().density);
        const auto area = pixelAreaOf (meter.getBounds(), GetParam().density);
        // litTop is in layout units: 146 at level 64 becomes pixel row 219 at density 1.5.
        const auto firstLitRow = juce::roundToInt (meter.litTop * GetParam().density);

        for (auto y = 0; y < area.getHeight(); ++y)
            for (const auto x : { 0, area.getWidth() / 2, area.getWidth() - 1 })
            {
                const auto unlit = meter.unlitImage.getPixelAt (x, y);
                // In the bar the lit strip is blended over the unlit one, so where the lit strip
                // is see-through the unlit row must show.
                const auto expected = y >= firstLitRow ? unlit.overlaidWith (meter.litImage.getPixelAt (x, y)) : unlit;
                const auto drawn = picture.getPixelAt (area.getX() + x, area.getY() + y);

                // Away from the edges, which a fractional density draws part over the panel.
                const auto inside = y > 0 && y < area.getHeight() - 1 && x > 0 && x < area.getWidth() - 1;

                // An opaque meter must be exact up to its outermost pixels; for the others the
                // edge pixels are left out.
                if (GetParam().opaque || inside)
                {
                    ASSERT_TRUE (sameToTheRounding (drawn, expected)) << drawn.toDisplayString (true) << " for " << expected.toDisplayString (true)
                                                                      << ", level " << level << ": " << x << ", " << y;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P (AtEachDensity, MeterOpacityTest,
                          ::testing::Values (OpacityCase { "At100Percent", 1.0, false, false, true },
                                             OpacityCase { "At200Percent", 2.0, false, false, true },
                                             OpacityCase { "At100PercentLitSeeThrough", 1.0, true, false, true },
                                             OpacityCase { "At100PercentUnlitSeeThrough", 1.0, false, true, false },
                                             OpacityCase { "At150Percent", 1.5, false, false, false },
                                             OpacityCase { "At125Percent", 1.25, false, false, false }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
