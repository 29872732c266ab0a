/*
 * Builds the panel's faders, buttons, labels and meters, places them for a given scale, and shows,
 * hides or clears them as the interface comes and goes. configureControls has to run first: it
 * fills sliderGroups, dbLabels, muteButtons, linkButtons and levelMeters, and the order of filling
 * ties an index to a channel. placeControls then sets the bounds and, from those bounds, cuts the
 * pictures of buttons and meters out of the background. The getters at the end fix the orders that
 * the setup and the layout table share. tearDownControls empties the lists again.
 */
#include "panel/MainComponent.h"

#include "controls/PixelDensity.h"
#include "device/AudioBinding.h"
#include "panel/MeterWakeUp.h"
#include "panel/PanelBackgrounds.h"
#include "platform/OutputLevels.h"
#include "resources/ImageRescale.h"
#include "resources/QuorBinaryData.h"

namespace
{
// Sizes before any scaling: a fader's top edge and height, 9 + 321, fill the group's 330, and the
// right fader starts at 30, 5 beyond the end of the 25 wide left one.
constexpr int groupTop = 75, groupWidth = 65, groupHeight = 330;
constexpr int faderTop = 9, faderWidth = 25, faderHeight = 321, rightFaderLeft = 30;

/** A control's place as shares of the panel's width and of its height below the strip. */
struct LayoutFractions
{
    float x, y, width, height;
};

// In the order of getControlsInLayoutOrder.
constexpr LayoutFractions layoutTable[] {
    { 0.0387701f, 0.710616f, 0.0828877f, 0.0496575f }, // dB label channel 1
    { 0.124332f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.212567f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.298128f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.387701f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.470588f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.558824f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.645722f, 0.710616f, 0.0828877f, 0.0496575f },
    { 0.798128f, 0.710616f, 0.0828877f, 0.0496575f },  // masterDbLabelLeft
    { 0.88369f, 0.710616f, 0.0828877f, 0.0496575f },   // masterDbLabelRight
    { 0.200535f, 0.876712f, 0.296791f, 0.0650685f },   // sampleRateLabel
    { 0.0360963f, 0.770548f, 0.0508021f, 0.0582192f }, // mute1
    { 0.0855615f, 0.77226f, 0.0721925f, 0.0530822f },  // link12
    { 0.157754f, 0.768836f, 0.0494652f, 0.0582192f },  // mute2
    { 0.212567f, 0.77226f, 0.0481283f, 0.0530822f },   // mute3
    { 0.259358f, 0.770548f, 0.0721925f, 0.0565068f },  // link34
    { 0.330214f, 0.770548f, 0.0508021f, 0.0565068f },  // mute4
    { 0.385027f, 0.767123f, 0.0494652f, 0.0616438f },  // mute5
    { 0.434492f, 0.767123f, 0.0708556f, 0.0667808f },  // link56
    { 0.502674f, 0.767123f, 0.052139f, 0.0616438f },   // mute6
    { 0.56016f, 0.768836f, 0.0481283f, 0.0582192f },   // mute7
    { 0.608289f, 0.770548f, 0.0708556f, 0.0565068f },  // link78
    { 0.677807f, 0.770548f, 0.0508021f, 0.0582192f },  // mute8
    { 0.796791f, 0.770548f, 0.0494652f, 0.0582192f },  // muteMasterL
    { 0.846257f, 0.768836f, 0.0708556f, 0.0582192f },  // linkMaster
    { 0.918449f, 0.768836f, 0.0494652f, 0.0633562f },  // muteMasterR
    { 0.0534759f, 0.172945f, 0.0240642f, 0.5f },       // meter channel 1
    { 0.165775f, 0.172945f, 0.0240642f, 0.5f },
    { 0.227273f, 0.172945f, 0.0240642f, 0.5f },
    { 0.339572f, 0.172945f, 0.0240642f, 0.5f },
    { 0.40107f, 0.172945f, 0.0240642f, 0.5f },
    { 0.513369f, 0.172945f, 0.0240642f, 0.5f },
    { 0.574866f, 0.172945f, 0.0240642f, 0.5f },
    { 0.687166f, 0.172945f, 0.0240642f, 0.5f },
    { 0.200535f, 0.876712f, 0.296791f, 0.0650685f }, // interfaceStateLabel, where the sample rate shows
    { 0.200535f, 0.940068f, 0.296791f, 0.0376712f }, // interfaceNoteLabel, the line below it
};

// getClippedImage crops the area to the source, and an area wholly outside it gives a null image,
// which fitButtonImages tests for.
juce::Image cut (const juce::Image& source, juce::Rectangle<int> area)
{
    // A copy of its own, so that no later change of the source reaches the control.
    return source.getClippedImage (area).createCopy();
}
} // namespace

//==============================================================================
void MainComponent::configureControls()
{
    sliderLookAndFeel.highlightThumbSource = juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size);
    sliderLookAndFeel.normalThumbSource = juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size);
    sliderLookAndFeel.thumbWidth = 22;
    sliderLookAndFeel.thumbHeight = 33;

    // Paired with getAllGroups by index, so both must keep the same order: entry 2 joins link56 to
    // ch56, entry 4 linkMaster to masterSlider.
    const juce::Array<juce::ImageButton*> groupLinks { link12.get(), link34.get(), link56.get(), link78.get(), linkMaster.get() };
    const auto groups = getAllGroups();

    for (int i = 0; i < groups.size(); ++i)
    {
        auto& group = *groups[i];
        // The Base values run height, width, left, top, the Bounds values left, top, height,
        // width; mixing up the two orders would swap sizes with positions.
        group.leftBase = { faderHeight, faderWidth, 0, faderTop };
        group.rightBase = { faderHeight, faderWidth, rightFaderLeft, faderTop };
        group.leftBounds = { 0, faderTop, faderHeight, faderWidth };
        group.rightBounds = { rightFaderLeft, faderTop, faderHeight, faderWidth };
        group.linkButton = groupLinks[i];
    }

    masterSlider->messageName = "master_volume_update";

    // The order of these calls becomes the order of sliderGroups: index 0 is the pair of channels
    // 1 and 2, index 3 that of 7 and 8. The arrival counts 2 * 4 = 8 channels from this list.
    configSlider (ch12.get(), 65, groupTop, groupWidth, groupHeight, true);
    configSlider (ch34.get(), 195, groupTop, groupWidth, groupHeight, true);
    configSlider (ch56.get(), 325, groupTop, groupWidth, groupHeight, true);
    configSlider (ch78.get(), 455, groupTop, groupWidth, groupHeight, true);
    // The master does not go through configSlider and so stays out of sliderGroups; the arrival's
    // search for the loudest channel would otherwise count the master itself.
    configureGroup (*masterSlider, { 633, groupTop, groupWidth, groupHeight });

    for (auto* label : getChannelLabels())
        confiLabel (label, true);

    confiLabel (masterDbLabelLeft.get(), false);
    confiLabel (masterDbLabelRight.get(), false);

    addAndMakeVisible (*sampleRateLabel);
    sampleRateLabel->setLookAndFeel (&sampleRateLookAndFeel);
    setSampleRateLabelText (0);

    configureButtons();
    giveMetersTheirStrips();
    fitButtonImages();
    configureInterfaceNotes();
}

void MainComponent::configSlider (SliderStereoGroup* group, int x, int y, int width, int height, bool)
{
    configureGroup (*group, { x, y, width, height });
    sliderGroups.add (group);
}

// Shared by the channel groups and the master. baseBounds keeps the unscaled place as height,
// width, left, top, followed by the menu strip's height; the size and position set here hold until
// placeControls gives the group new bounds.
void MainComponent::configureGroup (SliderStereoGroup& group, juce::Rectangle<int> base)
{
    addAndMakeVisible (group);
    group.configSliders (sliderLookAndFeel, juce::Colour (0x00969798), juce::Colour (0x0016181a));
    group.addActionListener (this);
    group.baseBounds = { base.getHeight(), base.getWidth(), base.getX(), base.getY(), menuBarHeight };
    group.setSize (base.getWidth(), base.getHeight());
    group.setTopLeftPosition (base.getPosition());
}

// Only a channel's label joins dbLabels, where index 0 belongs to channel 1. The master's two
// labels stay out, so code that walks the list has to treat them separately.
void MainComponent::confiLabel (juce::Label* label, bool isChannelLabel)
{
    addAndMakeVisible (*label);
    label->setText ({}, juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    label->setLookAndFeel (&dBLabelLookAndFeel);

    if (isChannelLabel)
        dbLabels.add (label);
}

// Sorts the buttons by component name: a name that begins with "link" goes to linkButtons, any
// other to muteButtons. Both lists keep the panel's order from left to right, so a renamed button
// can end up in the wrong list and shift the indices after it.
void MainComponent::configureButtons()
{
    for (auto* button : getButtonsInPanelOrder())
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setClickingTogglesState (true);

        if (button->getName().startsWith ("link"))
        {
            // Pairs start out linked. Without a notification the listener added above does not
            // take this for a click.
            button->setToggleState (true, juce::dontSendNotification);
            linkButtons.add (button);
        }
        else
        {
            muteButtons.add (button);
        }
    }
}

void MainComponent::giveMetersTheirStrips()
{
    // Only the first meter is lit in the artwork, so every meter shows that one's strips.
    const auto strips = getMeterStrips();

    for (auto* meter : getMetersInChannelOrder())
        configLevelMeter (meter, strips.lit, strips.unlit);
}

// The meter's index in levelMeters decides which channel attachMeters gives it, so meters must be
// added in channel order. The copies give the meter pixels of its own, while unlitImage shares its
// pixels with the strip passed in.
void MainComponent::configLevelMeter (LevelMeter2* meter, const juce::Image& litStrip, const juce::Image& unlitStrip)
{
    addAndMakeVisible (*meter);
    meter->litSource = litStrip.createCopy();
    meter->litImage = litStrip.createCopy();
    meter->unlitSource = unlitStrip.createCopy();
    meter->unlitImage = unlitStrip;
    meter->setSize (meter->litImage.getWidth(), meter->litImage.getHeight());
    levelMeters.add (meter);
}

void MainComponent::fitButtonImages()
{
    // A button scaling its own pictures picks single pixels, which turns a small M into an N: each
    // gets the artwork under it as the whole artwork is filtered down to the panel's size.
    // Until the panel shows its pictures there is nothing to cut from.
    if (backgroundImage.isNull())
        return;

    const auto transparent = juce::Colours::transparentBlack;
    // The full-size lit artwork is fetched once, before the loop, and only when no lit background
    // at screen size is there to cut from.
    const auto lit = litBackgroundOnScreen.isValid() ? juce::Image() : getLitBackground();

    // Buttons are placed from the top of the panel but the background starts below the menu strip,
    // hence the shift up by menuBarHeight before the area is turned into pixels.
    for (auto* button : getButtonsInPanelOrder())
    {
        // The background holds the screen's pixels, backgroundDensity of them to a unit of the layout.
        const auto area = pixelAreaOf (button->getBounds().translated (0, -menuBarHeight), backgroundDensity);
        const auto unlitCut = cut (backgroundImage, area);
        // Both ways lead to a picture of the same area at the background's size, so that the lit
        // and the unlit face of a button line up.
        const auto litCut = litBackgroundOnScreen.isValid() ? cut (litBackgroundOnScreen, area)
                                                            : rescaleArea (lit, backgroundImage.getWidth(), backgroundImage.getHeight(), area);

        // A button with an empty area, or one outside the background, keeps the pictures it had.
        // The lit cut is the image for the pressed state, which ImageButton also shows while
        // toggled on; the threshold of 0 makes the whole rectangle clickable, transparent pixels
        // included.
        if (unlitCut.isValid() && litCut.isValid())
            button->setImages (false, true, true,
                               unlitCut, 1.0f, transparent,
                               unlitCut, 1.0f, transparent,
                               litCut, 1.0f, transparent,
                               0.0f);
    }
}

void MainComponent::fitMeterStrips()
{
    // Only the first meter is lit in the artwork, so every meter shows that one's strips.
    // At 100 % each meter rescales its own strip, as it always has: a strip cut from the half-size
    // background would move its lights by a pixel.
    const auto area = pixelAreaOf (levelMeter1->getBounds().translated (0, -menuBarHeight), backgroundDensity);
    // Without a lit background at screen size, or at a density of 1, the meters get two null
    // images in place of cuts.
    const auto onScreen = litBackgroundOnScreen.isValid() && ! juce::approximatelyEqual (backgroundDensity, 1.0);
    const auto lit = onScreen ? cut (litBackgroundOnScreen, area) : juce::Image();
    const auto unlit = onScreen ? cut (backgroundImage, area) : juce::Image();

    // One pair of strips fits all eight meters because their rows in layoutTable have the same
    // width and height.
    for (auto* meter : getMetersInChannelOrder())
        meter->setStripsDrawnAtScreenSize (lit, unlit);
}

//==============================================================================
void MainComponent::placeControls (double scaleX, double scaleY)
{
    // The groups scale from their own base bounds and take no row in layoutTable; the other
    // controls are placed from the table below.
    for (auto* group : getAllGroups())
        group->setBounds (group->getNewPos (scaleX, scaleY));

    // The smaller scale keeps the label artwork inside both directions: 1.5 across and 1.2 down
    // give 1.2. A scale of 0 leaves the last one in place.
    if (const auto scale = juce::jmin (scaleX, scaleY); scale > 0.0)
        dBLabelLookAndFeel.artworkScale = (float) scale;

    // Single precision and truncation, as the artwork's fractions were made for.
    const auto width = (float) getWidth();
    // A panel shorter than the menu strip gives a height of 0 here instead of a negative one.
    const auto height = (float) (getHeight() - juce::jmin (menuBarHeight, getHeight()));
    const auto controls = getControlsInLayoutOrder();

    for (int i = 0; i < controls.size(); ++i)
    {
        // The loop's length comes from the controls, so each of them needs a row: 8 + 3 + 15 + 8 +
        // 2 = 36. For a panel 748 wide with 584 below the strip, the first label lands at
        // 29.00003, cut to 29, and at 414.9997, cut to 414, plus menuBarHeight.
        const auto& f = layoutTable[i];
        controls[i]->setBounds ((int) (f.x * width),
                                (int) (f.y * height) + menuBarHeight,
                                (int) (f.width * width),
                                (int) (f.height * height));
    }

    // Both calls read the bounds set in the loop above, so they have to come after it.
    fitButtonImages();
    fitMeterStrips();

    // Small beside the read-out, but never below a size that can be read.
    constexpr float smallestLegibleHeight = 9.0f;
    // A label 20 high gets a font of 12, one 12 high gets 9 instead of 7.2, and one 8 high gets 8,
    // since the text may not outgrow its label.
    const auto noteHeight = (float) interfaceNoteLabel->getHeight();
    interfaceNoteLabel->setFont (juce::Font (juce::jmin (noteHeight, juce::jmax (smallestLegibleHeight, noteHeight * 0.6f))));
}

// The read-outs are emptied in both directions, so the arrival writes its decibel texts after this
// call. updateInterfaceNotes takes the master's visibility as the sign that an interface is there
// and therefore has to follow as well.
void MainComponent::setButtonsAndSlidersVisible (bool visible)
{
    for (auto* group : getAllGroups())
        group->setVisible (visible);

    for (auto* button : muteButtons)
        button->setVisible (visible);

    for (auto* button : linkButtons)
        button->setVisible (visible);

    for (auto* label : dbLabels)
        label->setText ({}, juce::dontSendNotification);

    masterDbLabelLeft->setText ({}, juce::dontSendNotification);
    masterDbLabelRight->setText ({}, juce::dontSendNotification);

    for (auto* meter : levelMeters)
        meter->setVisible (visible);

    if (visible)
        restoreVolumeSlidersUI();
    else
        setSampleRateLabelText (0);
}

// A rate of 0 means that none is known or that a change is under way; the label then ends after
// the colon.
void MainComponent::setSampleRateLabelText (double rate)
{
    const auto rateText = rate != 0.0 ? juce::String (rate) + " Hz" : juce::String();
    sampleRateLabel->setText ("Sample Rate: " + rateText, juce::dontSendNotification);
}

void MainComponent::attachMeters()
{
    meterWakeUp->listen();

    // Channels count from 1 and the list from 0: meter 0 takes channel 1, meter 7 channel 8.
    for (int i = 0; i < levelMeters.size(); ++i)
        levelMeters[i]->setLevelSource (platform::getOutputLevelSource (gOutAudioObjectID, (UInt32) (i + 1)));
}

void MainComponent::detachMeters()
{
    meterWakeUp->stopListening();

    for (auto* meter : levelMeters)
    {
        // The source goes first and the level second, so that the meter is left at 0 and not at
        // the last level it showed.
        meter->setLevelSource (nullptr);
        meter->level = 0;
    }
}

// The lists hold plain pointers to controls that belong to other members, so clearing them
// destroys no control. detachMeters walks levelMeters and must run before that list is emptied.
void MainComponent::tearDownControls()
{
    detachMeters();
    dbLabels.clear();
    sliderGroups.clear();
    muteButtons.clear();
    linkButtons.clear();
    levelMeters.clear();
}

//==============================================================================
juce::Array<SliderStereoGroup*> MainComponent::getAllGroups() const
{
    return { ch12.get(), ch34.get(), ch56.get(), ch78.get(), masterSlider.get() };
}

// Used for the setup, the pictures and the layout alike. Moving an entry also means moving its row
// in layoutTable.
juce::Array<juce::ImageButton*> MainComponent::getButtonsInPanelOrder() const
{
    return { mute1.get(), link12.get(), mute2.get(), mute3.get(), link34.get(), mute4.get(), mute5.get(), link56.get(),
             mute6.get(), mute7.get(), link78.get(), mute8.get(), muteMasterL.get(), linkMaster.get(), muteMasterR.get() };
}

// Joins the groups of controls in the order of the table's rows. A control inserted here without
// its row would push those after it to a neighbour's place.
juce::Array<juce::Component*> MainComponent::getControlsInLayoutOrder() const
{
    juce::Array<juce::Component*> controls;
    controls.addArray (getChannelLabels());
    controls.addArray ({ masterDbLabelLeft.get(), masterDbLabelRight.get(), sampleRateLabel.get() });
    controls.addArray (getButtonsInPanelOrder());
    controls.addArray (getMetersInChannelOrder());
    controls.addArray ({ interfaceStateLabel.get(), interfaceNoteLabel.get() });
    return controls;
}

juce::Array<juce::Label*> MainComponent::getChannelLabels() const
{
    return { dbLabel1.get(), dbLabel2.get(), dbLabel3.get(), dbLabel4.get(), dbLabel5.get(), dbLabel6.get(), dbLabel7.get(), dbLabel8.get() };
}

// Index 0 is channel 1, and configLevelMeter carries this order over into levelMeters.
juce::Array<LevelMeter2*> MainComponent::getMetersInChannelOrder() const
{
    return { levelMeter1.get(), levelMeter2.get(), levelMeter3.get(), levelMeter4.get(), levelMeter5.get(), levelMeter6.get(), levelMeter7.get(), levelMeter8.get() };
}
