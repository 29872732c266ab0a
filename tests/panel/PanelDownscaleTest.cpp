#include "PanelTest.h"

#include "resources/ImageRescale.h"

#include <cmath>

namespace
{
struct Scale
{
    const char* name;
    double factor;
};

const Scale scales[] {
    { "Half", 0.5 },
    { "FiveEighths", 0.625 },
    { "ThreeQuarters", 0.75 },
    { "Full", 1.0 },
};

/** The mean difference of two pictures over an area, as a share of full scale per colour channel. */
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen()) + std::abs (ca.getBlue() - cb.getBlue());
        }

    return sum / (3.0 * 255.0 * area.getWidth() * area.getHeight());
}

/** Where a read-out's light text lies within an area: the box of its bright pixels. */
juce::Rectangle<int> inkBox (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> box;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (data.getPixelColour (x, y).getBrightness() > 0.45f)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

/** A panel with the interface there, its buttons and read-outs showing, drawn at one share of
    its base size and at full size filtered down to the same size. */
class PanelDownscale : public PanelTest, public ::testing::WithParamInterface<Scale>
{
protected:
    void SetUp() override
    {
        startPanel();
        panel->setVisible (true);

        const auto full = artworkAt (1.0);
        shown = artworkAt (GetParam().factor);
        expected = rescaleCleanly (full, shown.getWidth(), shown.getHeight()).convertedToFormat (juce::Image::RGB);
    }

    /** The artwork below the strip at this share of the base size. */
    juce::Image artworkAt (double factor)
    {
        panel->setSize (juce::roundToInt (748 * factor), juce::roundToInt (584 * factor) + panel->menuBarHeight);
        return panel->createComponentSnapshot (panel->getLocalBounds().withTrimmedTop (panel->menuBarHeight), false)
            .convertedToFormat (juce::Image::RGB);
    }

    juce::Rectangle<int> inArtwork (const juce::Component& control) const
    {
        return control.getBounds().translated (0, -panel->menuBarHeight);
    }

    juce::Image shown, expected;
};

TEST_P (PanelDownscale, EveryButtonShowsTheFullSizeArtworkScaledByAGoodFilter)
{
    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
        for (auto* button : *buttons)
            EXPECT_LT (meanDifference (shown, expected, inArtwork (*button)), 0.01) << button->getName();
}

TEST_P (PanelDownscale, EveryDbReadOutsTextHasTheSizeAndPlaceOfTheFullSizeTextScaledDown)
{
    auto readOuts = panel->dbLabels;
    readOuts.addArray ({ panel->masterDbLabelLeft.get(), panel->masterDbLabelRight.get() });

    for (auto* label : readOuts)
    {
        // Text is drawn crisply at every size, where the filtered picture is soft: its size and
        // place are what must agree, within a pixel.
        const auto area = inArtwork (*label);
        const auto shownInk = inkBox (shown, area), expectedInk = inkBox (expected, area);
        ASSERT_FALSE (expectedInk.isEmpty()) << area.toString();
        EXPECT_NEAR (shownInk.getHeight(), expectedInk.getHeight(), 1) << area.toString();
        EXPECT_NEAR (shownInk.getWidth(), expectedInk.getWidth(), 1) << area.toString();
        EXPECT_NEAR (shownInk.getCentreX(), expectedInk.getCentreX(), 1) << area.toString();
        EXPECT_NEAR (shownInk.getCentreY(), expectedInk.getCentreY(), 1) << area.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, PanelDownscale, ::testing::ValuesIn (scales), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
