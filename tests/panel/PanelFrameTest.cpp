/*
 * Builds a fresh MainComponent for each test, resizes it, and compares the picture it then holds
 * with one derived from the embedded artwork. The rest of the checks cover its base size, the
 * place of its menu strip and the path of its settings file. Heights passed to setSize are the
 * artwork's height plus menuBarHeight, because the strip lies above the picture and takes nothing
 * from it.
 */
#include "panel/MainComponent.h"
#include "panel/PanelBackgrounds.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

namespace
{
/** Pixel equality; the last row and column are left out when only the inner area must match,
    since a rescale covers them partly and blends them with whatever lay beneath. */
bool imagesEqual (const juce::Image& a, const juce::Image& b, bool innerAreaOnly = false)
{
    // Sizes are settled first, so that one pair of coordinates is valid in both pictures in the
    // loop below.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // For a 374 by 292 picture a skip of 1 compares columns 0 to 372 and rows 0 to 290.
    const auto skip = innerAreaOnly ? 1 : 0;

    for (int y = 0; y < a.getHeight() - skip; ++y)
        for (int x = 0; x < a.getWidth() - skip; ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;

    return true;
}

class PanelFrameTest : public ::testing::Test
{
protected:
    // Must stay declared before the panel: members are built in order and destroyed in reverse, so
    // the folder is in place before the panel starts and outlives it.
    ScopedSettingsFolder folder;
    MainComponent panel { 748, 584, "Pelvano v2.0.0.0" };
};

TEST_F (PanelFrameTest, AfterConstructionThePanelIsBaseSizeBelowItsStripAndShowsTheUnlitArtwork)
{
    EXPECT_EQ (panel.getWidth(), 748);
    EXPECT_EQ (panel.getHeight(), 584 + panel.menuBarHeight);
    EXPECT_GT (panel.menuBarHeight, 0);
    EXPECT_EQ (panel.baseWidth, 748.0);
    EXPECT_EQ (panel.baseHeight, 584.0);

    // With no device the read-out's texts are the only things drawn over the artwork.
    for (auto* readOut : { panel.sampleRateLabel.get(), panel.interfaceStateLabel.get(), panel.interfaceNoteLabel.get() })
        readOut->setVisible (false);

    // Trimming the strip leaves 748 by 584, the size of the artwork. Both sides then become RGB,
    // so a difference in pixel format or alpha cannot decide the result.
    const auto shown = panel.createComponentSnapshot (panel.getLocalBounds().withTrimmedTop (panel.menuBarHeight), false);
    EXPECT_TRUE (imagesEqual (shown.convertedToFormat (juce::Image::RGB), getUnlitBackground().convertedToFormat (juce::Image::RGB)));
    EXPECT_EQ (panel.menuBar->getBounds(), juce::Rectangle<int> (0, 0, 748, panel.menuBarHeight));
}

TEST_F (PanelFrameTest, AtHalfSizeTheBackgroundIsTheHalfSizeRescaleOfTheEmbeddedImage)
{
    panel.setSize (374, 292 + panel.menuBarHeight);

    // The panel's picture must have exactly these bounds, but its pixels are compared over the
    // inner area only.
    const auto expected = getUnlitBackground().rescaled (374, 292, juce::Graphics::highResamplingQuality);
    EXPECT_EQ (panel.backgroundImage.getBounds(), expected.getBounds());
    EXPECT_TRUE (imagesEqual (panel.backgroundImage, expected, true));

    // Both panels took the same step from 748 to 374, so here the edge pixels must agree too.
    MainComponent second { 748, 584, "Pelvano v2.0.0.0" };
    second.setSize (374, 292 + second.menuBarHeight);
    EXPECT_TRUE (imagesEqual (panel.backgroundImage, second.backgroundImage)) << "the rescale is the same every time";

    // Growing back rescales from the embedded image, not from the half-size copy.
    panel.setSize (748, 584 + panel.menuBarHeight);
    EXPECT_TRUE (imagesEqual (panel.backgroundImage, getUnlitBackground()));
}

TEST_F (PanelFrameTest, APanelTooSmallForArtworkKeepsItsLastBackgroundAndStillPlacesItsStrip)
{
    panel.setSize (374, 292 + panel.menuBarHeight);
    // A juce::Image is a counted reference to its pixels, so this keeps the earlier picture alive
    // even if the panel lets go of its own.
    const auto before = panel.backgroundImage;

    panel.setSize (0, 0);
    EXPECT_TRUE (panel.backgroundImage.isValid());
    EXPECT_TRUE (imagesEqual (panel.backgroundImage, before));
    EXPECT_EQ (panel.menuBar->getHeight(), 0);
}

TEST_F (PanelFrameTest, TheSettingsFileLivesInThePelvanoFolderOfTheUsersConfigFolder)
{
    EXPECT_EQ (panel.appProperties.getUserSettings()->getFile().getFullPathName(), folder.getSettingsFile().getFullPathName());
}
} // namespace
