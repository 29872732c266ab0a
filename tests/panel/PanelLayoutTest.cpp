/*
 * Checks where the panel puts its controls and which pictures it gives them, at the base size of
 * 748 by 584, at half size and when its window sizes it later. Expected places are written in
 * artwork coordinates and moved down by the menu strip, while expected pictures are cut from the
 * artwork at the same places. Most fixtures detach the interface before starting, since bounds and
 * pictures can be read from hidden controls. The last fixture keeps it attached, because it clicks
 * LINK buttons and looks at the knobs the faders really draw.
 */
#include "PanelTest.h"
#include "PixelDifference.h"

#include "panel/PanelBackgrounds.h"
#include "resources/ImageRescale.h"

namespace
{
// A panel started with no interface: its controls exist and are laid out but stay hidden.
class PanelLayout : public PanelTest
{
protected:
    void SetUp() override
    {
        // Has to come before the start, so that the panel finds no interface and shows no control.
        machine->detachUsbDevice (pelvanoHid);
        startPanel();
    }

    /** Base bounds as the artwork gives them, moved down below the menu strip. */
    juce::Rectangle<int> belowStrip (int x, int y, int w, int h) const { return { x, y + panel->menuBarHeight, w, h }; }
};

TEST_F (PanelLayout, AfterConstructionNoDeviceControlIsVisibleAndTheReadOutsAreEmpty)
{
    // Visibility is asked of each control itself, so a single one left showing is caught.
    for (auto* group : panel->sliderGroups)
        EXPECT_FALSE (group->isVisible());

    EXPECT_FALSE (panel->masterSlider->isVisible());

    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
        for (auto* button : *buttons)
            EXPECT_FALSE (button->isVisible());

    for (auto* meter : panel->levelMeters)
        EXPECT_FALSE (meter->isVisible());

    for (auto* label : panel->dbLabels)
        EXPECT_TRUE (label->getText().isEmpty());

    // Without a rate the label keeps its prefix, trailing space included, rather than going empty
    // as the level labels do.
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: ");
    EXPECT_EQ (panel->sampleRateLabel->getName(), "currentSampleRate");
}

TEST_F (PanelLayout, TheListsHoldTheControlsInChannelOrderWithLinksOnAndMutesOff)
{
    // The order matters beyond looks: other tests pick a control by its index, and link button i
    // is taken to belong to group i. The two master mutes follow the eight channel mutes.
    const juce::StringArray mutes { "mute1", "mute2", "mute3", "mute4", "mute5", "mute6", "mute7", "mute8", "muteMasterL", "muteMasterR" };
    const juce::StringArray links { "link12", "link34", "link56", "link78", "linkMaster" };
    // Sizes are asserted first, so the loops below cannot index past the end of the panel's lists.
    ASSERT_EQ (panel->muteButtons.size(), mutes.size());
    ASSERT_EQ (panel->linkButtons.size(), links.size());

    for (int i = 0; i < mutes.size(); ++i)
    {
        EXPECT_EQ (panel->muteButtons[i]->getName(), mutes[i]);
        EXPECT_FALSE (panel->muteButtons[i]->getToggleState());
    }

    for (int i = 0; i < links.size(); ++i)
    {
        EXPECT_EQ (panel->linkButtons[i]->getName(), links[i]);
        EXPECT_TRUE (panel->linkButtons[i]->getToggleState());
    }

    ASSERT_EQ (panel->sliderGroups.size(), 4) << "the master group is not among the channel groups";
    EXPECT_EQ (panel->sliderGroups[3]->getName(), "CH78");
    EXPECT_EQ (panel->masterSlider->getName(), "MasterSlider");
    // Compared by address: the master group must hold the panel's own linkMaster and not another
    // button of the same name.
    EXPECT_EQ (panel->masterSlider->linkButton, panel->linkMaster.get());
    EXPECT_EQ (panel->masterSlider->messageName, "master_volume_update");
}

// One control and its rectangle in artwork coordinates, before the strip's height is added.
struct BaseBoundsCase
{
    const char* name;
    int x, y, w, h;
};

class BaseBounds : public PanelLayout, public ::testing::WithParamInterface<BaseBoundsCase>
{
};

TEST_P (BaseBounds, AtTheBaseSizeEveryControlStandsAtItsArtworkRectangle)
{
    const auto& c = GetParam();
    const juce::String name (c.name);
    // The control is found from its name. Numbered names count from 1, so dB4 is dbLabels[3]. For
    // a group the trailing number is its channel pair: CH78 gives 78 / 10 = 7, less 1 is 6, halved
    // is 3, the last of sliderGroups. What matches no prefix is looked up as a button.
    juce::Component* control = nullptr;

    if (name.startsWith ("dB"))
        control = panel->dbLabels[name.getTrailingIntValue() - 1];
    else if (name.startsWith ("meter"))
        control = panel->levelMeters[name.getTrailingIntValue() - 1];
    else if (name == "masterDbLabelLeft")
        control = panel->masterDbLabelLeft.get();
    else if (name == "currentSampleRate")
        control = panel->sampleRateLabel.get();
    else if (name.startsWith ("CH") || name == "MasterSlider")
        control = name == "MasterSlider" ? panel->masterSlider.get() : panel->sliderGroups[(name.getTrailingIntValue() / 10 - 1) / 2];
    else
        control = &findButton (name);

    EXPECT_EQ (control->getBounds(), belowStrip (c.x, c.y, c.w, c.h));
}

// Neighbouring buttons differ by a pixel or so in place and size, as mute1 at y 450 and mute2 at
// 449 do, so the rectangles are listed and cannot be worked out from one another.
INSTANTIATE_TEST_SUITE_P (
    Table, BaseBounds,
    ::testing::Values (BaseBoundsCase { "dB1", 29, 414, 62, 28 }, BaseBoundsCase { "dB4", 222, 414, 62, 28 },
                       BaseBoundsCase { "dB8", 483, 414, 62, 28 }, BaseBoundsCase { "masterDbLabelLeft", 596, 414, 62, 28 },
                       BaseBoundsCase { "currentSampleRate", 150, 511, 221, 38 }, BaseBoundsCase { "mute1", 27, 450, 37, 34 },
                       BaseBoundsCase { "link12", 64, 450, 53, 31 }, BaseBoundsCase { "mute2", 117, 449, 36, 34 },
                       BaseBoundsCase { "link56", 325, 447, 52, 38 }, BaseBoundsCase { "mute6", 376, 447, 38, 35 },
                       BaseBoundsCase { "linkMaster", 633, 449, 52, 34 }, BaseBoundsCase { "muteMasterR", 686, 449, 36, 37 },
                       BaseBoundsCase { "meter1", 39, 100, 18, 292 }, BaseBoundsCase { "meter8", 514, 100, 18, 292 },
                       BaseBoundsCase { "CH12", 65, 75, 65, 330 }, BaseBoundsCase { "CH78", 455, 75, 65, 330 },
                       BaseBoundsCase { "MasterSlider", 633, 75, 65, 330 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (PanelLayout, AtHalfSizeTheGroupsHalveWithEvenRoundingAndTheOthersFollowTheirFractions)
{
    // The artwork halves to 374 by 292, but the strip keeps its full height and is added unscaled.
    panel->setSize (374, 292 + panel->menuBarHeight);

    // Halves go to the even neighbour: 65 / 2 = 32.5 becomes 32, 455 / 2 = 227.5 becomes 228 and
    // 633 / 2 = 316.5 becomes 316. In the same way the top, 75 / 2 = 37.5, becomes 38 and the
    // width 32.
    const int lefts[] { 32, 98, 162, 228, 316 };
    const SliderStereoGroup* groups[] { panel->ch12.get(), panel->ch34.get(), panel->ch56.get(), panel->ch78.get(), panel->masterSlider.get() };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (groups[i]->getBounds(), belowStrip (lefts[i], 38, 32, 165)) << groups[i]->getName();

    // Buttons round differently from the groups: 27 / 2 = 13.5 gives 13 here, where even rounding
    // would give 14. Using one rounding for both would shift one kind by a pixel.
    EXPECT_EQ (panel->mute1->getBounds(), belowStrip (13, 225, 18, 17));
}

TEST_F (PanelLayout, ButtonImagesAreTheArtworkUnderTheirBaseBounds)
{
    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
    {
        for (auto* button : *buttons)
        {
            // Button bounds count from the top of the panel and the artwork from below the strip,
            // so the strip's height is taken off before cutting.
            const auto area = button->getBounds().translated (0, -panel->menuBarHeight);
            const auto unlit = getUnlitBackground().getClippedImage (area);
            // Normal and hover share the unlit picture, so pointing at a button changes nothing;
            // only the down picture is lit.
            EXPECT_TRUE (sameImages (button->getNormalImage(), unlit)) << button->getName();
            EXPECT_TRUE (sameImages (button->getOverImage(), unlit)) << button->getName();
            EXPECT_TRUE (sameImages (button->getDownImage(), getLitBackground().getClippedImage (area))) << button->getName();
        }
    }
}

TEST_F (PanelLayout, EveryMeterShowsTheStripsOfTheFirstMetersPlace)
{
    // This is meter1's base rectangle. Each meter is cut from it, even meter8, which stands at x
    // 514, so a strip taken from a meter's own place would fail here.
    const juce::Rectangle<int> firstMeter (39, 100, 18, 292);

    for (auto* meter : panel->levelMeters)
    {
        EXPECT_TRUE (sameImages (meter->litSource, getLitBackground().getClippedImage (firstMeter)));
        EXPECT_TRUE (sameImages (meter->unlitSource, getUnlitBackground().getClippedImage (firstMeter)));
    }
}

/** Every button's pictures are the artwork's pixels under it, unlit and lit. */
void expectEveryButtonToShow (const MainComponent& panel, const ArtworkAtDensity::PanelPictures& artwork)
{
    // The artwork passed in must be of the panel's present size, as the buttons' current bounds
    // are used to cut it without any scaling.
    for (auto* buttons : { &panel.muteButtons, &panel.linkButtons })
    {
        for (auto* button : *buttons)
        {
            const auto area = button->getBounds().translated (0, -panel.menuBarHeight);
            EXPECT_TRUE (sameImages (button->getNormalImage(), artwork.unlit.getClippedImage (area))) << button->getName();
            EXPECT_TRUE (sameImages (button->getDownImage(), artwork.lit.getClippedImage (area))) << button->getName();
        }
    }
}

/** The panel at the size a first start opens at, half the artwork below the strip. */
class PanelAtTheFirstStartsSize : public PanelLayout
{
protected:
    void SetUp() override
    {
        // The panel is first built at its base size and then shrunk, so these tests cover the
        // change of pictures on a resize.
        PanelLayout::SetUp();
        panel->setSize (374, 292 + panel->menuBarHeight);
    }

    // Fetched apart from the panel, as the reference its pictures are held against.
    const ArtworkAtDensity::PanelPictures embedded = getBackgroundsEmbeddedAt ({ 374, 292 });
};

TEST_F (PanelAtTheFirstStartsSize, ShowsTheBackgroundEmbeddedAtThatSizeItselfWithoutARescale)
{
    // Asserted so that the comparison below cannot succeed merely because both images are null.
    ASSERT_TRUE (embedded.unlit.isValid());
    EXPECT_EQ (embedded.unlit.getBounds(), juce::Rectangle<int> (0, 0, 374, 292));
    // The same pixel data, not a copy or a picture rescaled to that size.
    EXPECT_TRUE (panel->backgroundImage == embedded.unlit);
}

TEST_F (PanelAtTheFirstStartsSize, EveryButtonShowsTheEmbeddedHalfSizeArtworkUnderIt)
{
    expectEveryButtonToShow (*panel, embedded);
}

// A strip cut from the half-size background instead moves the meter's lights by a pixel.
TEST_F (PanelAtTheFirstStartsSize, EveryMeterShowsItsOwnStripRescaledToItsSize)
{
    for (auto* meter : panel->levelMeters)
    {
        // Local bounds start at 0, 0, so their bottom right corner is the meter's width and
        // height.
        const auto size = meter->getLocalBounds().getBottomRight();
        // The expected strip starts from the full-size source and goes through one rescale to the
        // meter's size.
        EXPECT_TRUE (sameImages (meter->litImage, rescaleCleanly (meter->litSource, size.x, size.y))) << meter->getName();
        EXPECT_TRUE (sameImages (meter->unlitImage, rescaleCleanly (meter->unlitSource, size.x, size.y))) << meter->getName();
    }
}

/** The panel as its window builds it, to show its pictures only once the window has sized it. */
class PanelSizedByItsWindow : public PanelTest
{
protected:
    void SetUp() override
    {
        machine->detachUsbDevice (pelvanoHid);
        // The onceSized option holds back the pictures until showPicturesAtItsSize is called,
        // which spares the work for a size that may be dropped at once.
        startPanel ({}, MainComponent::Pictures::onceSized);
    }
};

TEST_F (PanelSizedByItsWindow, MakesNoPictureForTheBaseSizeItIsBuiltAt)
{
    // The background and the button pictures are checked apart, because either could be made early
    // without the other.
    EXPECT_TRUE (panel->backgroundImage.isNull());

    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
        for (auto* button : *buttons)
            EXPECT_TRUE (button->getNormalImage().isNull()) << button->getName();
}

TEST_F (PanelSizedByItsWindow, ShowsThePicturesEmbeddedForTheFirstStartsSizeWhenGivenIt)
{
    // The size comes first: the second call makes the pictures for whatever size the panel has at
    // that moment.
    panel->setSize (374, 292 + panel->menuBarHeight);
    panel->showPicturesAtItsSize();

    const auto embedded = getBackgroundsEmbeddedAt ({ 374, 292 });
    // Equality of juce::Image means the same pixel data, so this also relies on
    // getBackgroundsEmbeddedAt handing out the same picture on each call.
    EXPECT_TRUE (panel->backgroundImage == embedded.unlit);
    expectEveryButtonToShow (*panel, embedded);
}

// A saved place at the base size gives the panel no new size: the pictures must come all the same.
TEST_F (PanelSizedByItsWindow, ShowsItsPicturesAtTheSizeItWasBuiltAtWhenTheWindowKeepsIt)
{
    // No setSize comes before this, so a panel that waited for a resize to make its pictures would
    // still be blank here.
    panel->showPicturesAtItsSize();

    EXPECT_TRUE (panel->backgroundImage == getUnlitBackground());
    // The braces fill the unlit picture first and the lit one second; swapped, every button would
    // be compared with the wrong state.
    expectEveryButtonToShow (*panel, { getUnlitBackground(), getLitBackground() });
}

// A rate in hertz and the whole text of the label for it.
struct RateTextCase
{
    double rate;
    const char* expected;
};

class SampleRateTexts : public PanelLayout, public ::testing::WithParamInterface<RateTextCase>
{
};

TEST_P (SampleRateTexts, ShowTheRateInHertzOrNothingForZero)
{
    // Set directly on the panel, as there is no device here to report a rate.
    panel->setSampleRateLabelText (GetParam().rate);
    EXPECT_EQ (panel->sampleRateLabel->getText(), GetParam().expected);
}

// The rate is shown without decimals, so 44100.0 reads 44100 Hz. Zero stands for no rate and
// leaves the prefix with neither number nor unit.
INSTANTIATE_TEST_SUITE_P (Table, SampleRateTexts,
                          ::testing::Values (RateTextCase { 44100.0, "Sample Rate: 44100 Hz" },
                                             RateTextCase { 48000.0, "Sample Rate: 48000 Hz" },
                                             RateTextCase { 0.0, "Sample Rate: " }));

//==============================================================================
/** The working panel, its LINK buttons clicked as the user clicks them. */
class PanelLinkHighlight : public PanelTest
{
protected:
    /** True when the fader draws the highlighted knob where its value puts it, false when the
        normal one; either way every pixel of the knob must be that image's. */
    std::optional<bool> showsHighlightedKnob (juce::Slider& fader) const
    {
        const auto& look = panel->sliderLookAndFeel;
        // The slider's position is the knob's centre, so half its height is taken off to find its
        // top row. The half is a whole-number division: a knob 31 pixels high at position 100.0
        // would start at row 85.
        const auto top = (int) (fader.getPositionOfValue (fader.getValue()) - (float) (look.normalThumb.getHeight() / 2));
        const auto shot = fader.createComponentSnapshot (fader.getLocalBounds());

        // The picture tells which knob was drawn, not a flag in the fader. If neither matches, as
        // when a repaint is still to come or the knob stands elsewhere, the result is empty and
        // equals neither true nor false.
        for (const auto highlighted : { true, false })
            if (showsImageAt (shot, highlighted ? look.highlightThumb : look.normalThumb, top))
                return highlighted;

        return std::nullopt;
    }

    static bool showsImageAt (const juce::Image& shot, const juce::Image& knob, int top)
    {
        // The knob is looked for at the fader's left edge. Rows that would fall below the snapshot
        // are skipped, so a knob at the very bottom is judged by the part that shows.
        for (int y = 0; y < knob.getHeight() && top + y < shot.getHeight(); ++y)
            for (int x = 0; x < knob.getWidth(); ++x)
                if (shot.getPixelAt (x, top + y) != knob.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** Waits for the groups' highlight poll to have shown each pair's LINK state. */
    bool everyPairShowsItsOwnLinkState()
    {
        // The whole panel is looked at anew on each pass, and the wait ends on the first pass in
        // which all pairs are right together.
        return pumpUntil ([this]
                          {
            for (int i = 0; i < panel->linkButtons.size(); ++i)
            {
                // There are five LINK buttons but four channel groups, so index 4 falls through to
                // the master.
                auto& group = i < panel->sliderGroups.size() ? *panel->sliderGroups[i] : *panel->masterSlider;
                // Held as an optional so that it compares directly with the knob's result; an
                // empty result differs from both states and keeps the wait going.
                const std::optional<bool> linked (panel->linkButtons[i]->getToggleState());

                if (showsHighlightedKnob (group.leftSlider) != linked || showsHighlightedKnob (group.rightSlider) != linked)
                    return false;
            }

            return true; },
                          10000);
    }
};

TEST_F (PanelLinkHighlight, EveryPairShowsItsOwnLinkStateBeforeAndAfterAResize)
{
    startPanel();
    // Waiting for the linked state first makes sure that the change seen after the click is a real
    // one.
    ASSERT_TRUE (everyPairShowsItsOwnLinkState()) << "all linked";

    click (*panel->link12);
    EXPECT_TRUE (everyPairShowsItsOwnLinkState()) << "1/2 unlinked, the rest still linked";

    // The list starts away from the present size and ends back at 748, so each step is a real
    // resize.
    for (const auto width : { 374, 561, 748 })
    {
        // Multiplying before dividing keeps the whole-number result exact: 374 gives 292, 561
        // gives 438 and 748 gives 584.
        panel->setSize (width, width * 584 / 748 + panel->menuBarHeight);
        EXPECT_TRUE (everyPairShowsItsOwnLinkState()) << "at width " << width;
    }

    // This second click links 1/2 again, so that after the next one the master alone is unlinked.
    // The resize follows at once, without waiting for the highlights to settle in between.
    click (*panel->link12);
    click (*panel->linkMaster);
    panel->setSize (374, 292 + panel->menuBarHeight);
    EXPECT_TRUE (everyPairShowsItsOwnLinkState()) << "only the master unlinked, after a resize";
}
} // namespace
