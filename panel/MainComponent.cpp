#include "panel/MainComponent.h"

#include "controls/PixelDensity.h"
#include "panel/MeterWakeUp.h"
#include "panel/PanelBackgrounds.h"
#include "resources/ArtworkAtDensity.h"
#include "state/PanelSettings.h"

// The faders' range as the controls draw and move them and as the state writes it to the interface:
// two layers that see no common one name it each, and meet here.
static_assert (SliderStereoGroup::minimumDecibels == ControlState::bottomDecibels && SliderStereoGroup::maximumDecibels == ControlState::topDecibels && SliderStereoGroup::stepDecibels == ControlState::stepDecibels,
               "the faders and the control state cover one range");

namespace
{
// Created by the first panel and destroyed with the last one, so that no live panel is left
// watching a deleted manager.
std::unique_ptr<juce::ApplicationCommandManager> applicationCommandManager;
int livePanels = 0;
} // namespace

MainComponent::MainComponent (int baseWidthToUse, int baseHeightToUse, const juce::String& title, Pictures pictures) :
    menuBar (std::make_unique<juce::MenuBarComponent> (this)),
    picturesShown (pictures == Pictures::fromTheStart),
    aboutTitle (title),
    meterWakeUp (std::make_unique<MeterWakeUp> (levelMeters))
{
    appProperties.setStorageParameters (openSettingsOptions());
    settingsSaver = std::make_unique<SettingsSaver> (*appProperties.getUserSettings());

    if (applicationCommandManager == nullptr)
        applicationCommandManager = std::make_unique<juce::ApplicationCommandManager>();

    ++livePanels;

    addKeyListener (applicationCommandManager->getKeyMappings());
    setApplicationCommandManagerToWatch (applicationCommandManager.get());

    // There is no global menu bar here, so the menus live in a strip above the artwork.
    addAndMakeVisible (*menuBar);
    menuBarHeight = stripHeight;
    menuBar->setLookAndFeel (&popupMenuLookAndFeel);

    // The artwork keeps its own size below the strip, so the strip takes no share of the layout.
    startDecodingPictures();

    // A panel built at its base size shows the full-size pictures at once; a window with a saved
    // place seldom gives it the first start's half size.
    if (picturesShown || appProperties.getUserSettings()->containsKey (windowPositionKey))
        startDecodingFullSizeBackgrounds();
    baseWidth = baseWidthToUse;
    baseHeight = baseHeightToUse;
    setSize (baseWidthToUse, menuBarHeight + baseHeightToUse);

    configureControls();
    describeControls();
    setUpKeyboard();
    setButtonsAndSlidersVisible (false);
    registerForDeviceEvents();
    updateInterfaceNotes();

    resized();
    startTimer (ownWriteGuardTimer, 100);
}

void MainComponent::showPicturesAtItsSize()
{
    picturesShown = true;
    resized();
}

void MainComponent::startDecodingPictures()
{
    startDecodingBackgrounds();
}

MainComponent::~MainComponent()
{
    unregisterFromDeviceEvents();
    setButtonsAndSlidersVisible (false);

    sampleRateLabel->setLookAndFeel (nullptr);
    interfaceStateLabel->setLookAndFeel (nullptr);
    menuBar->setLookAndFeel (nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    menuBar = nullptr;

    // The content goes first, so that its window finds nothing left to delete.
    aboutContent = nullptr;
    aboutWindow = nullptr;

    // The menu model stops watching before the manager goes, or its own destructor would reach a
    // deleted manager.
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (applicationCommandManager->getKeyMappings());

    if (--livePanels == 0)
        applicationCommandManager = nullptr;

    tearDownControls();
}

void MainComponent::visibilityChanged() {}

void MainComponent::paint (juce::Graphics& g)
{
    // The background holds a pixel of the screen for each of its own, however the desktop scales.
    if (backgroundImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImage (backgroundImage, getLocalBounds().withTrimmedTop (menuBarHeight).toFloat());
}

void MainComponent::parentHierarchyChanged()
{
    // On the screen the panel learns how densely the desktop draws it.
    if (! juce::approximatelyEqual (pixelDensityOf (*this), backgroundDensity))
        resized();
}

void MainComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto density = pixelDensityOf (*this);

    // A panel too small to show any artwork keeps the background it had.
    if (picturesShown && width > 0 && height - menuBarHeight > 0)
        takeBackgrounds ({ juce::roundToInt (width * density), juce::roundToInt ((height - menuBarHeight) * density) }, density);

    if (menuBar != nullptr)
        menuBar->setBounds (getX(), getY(), width, juce::jmin (menuBarHeight, height));

    // Without artwork there is no base size to scale from.
    if (baseWidth > 0.0 && baseHeight > 0.0)
        placeControls (width / baseWidth, (height - menuBarHeight) / baseHeight);
}

void MainComponent::takeBackgrounds (juce::Point<int> pixels, double density)
{
    backgroundDensity = density;

    // At a size embedded the pictures are what a rescale or a drawing there gives.
    if (const auto embedded = getBackgroundsEmbeddedAt (pixels); embedded.unlit.isValid())
    {
        releaseDrawnArtwork();
        litBackgroundOnScreen = embedded.lit;
        backgroundImage = embedded.unlit;
        return;
    }

    const auto unlit = getUnlitBackground();

    // At 100 % the embedded artwork is only ever shown at its own size or smaller, never
    // stretched, and the controls keep the pictures cut for the artwork's own layout.
    if (juce::approximatelyEqual (density, 1.0))
    {
        releaseDrawnArtwork();
        litBackgroundOnScreen = {};
        backgroundImage = rescaleBackground (unlit, pixels.x, pixels.y);
        return;
    }

    const auto onScreen = picturesOnScreen (pixels);
    litBackgroundOnScreen = onScreen.lit;
    backgroundImage = onScreen.unlit.isValid() ? onScreen.unlit : rescaleBackground (unlit, pixels.x, pixels.y);
}

void MainComponent::releaseDrawnArtwork()
{
    if (artworkDrawing != nullptr)
        artworkDrawing->release();
}

ArtworkAtDensity::PanelPictures MainComponent::picturesOnScreen (juce::Point<int> pixels)
{
    // Made at the first need and kept: letting it go would wait for a drawing under way.
    if (artworkDrawing == nullptr)
        artworkDrawing = std::make_unique<PanelArtworkDrawing> ([this]
                                                                { redrawAtPixelDensity (*this); });

    // Null until the drawing at this size is ready: the embedded artwork stretched stands in for it.
    return artworkDrawing->find (pixels);
}
