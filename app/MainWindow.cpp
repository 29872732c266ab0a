#include "app/MainWindow.h"

#include "app/WindowManagerHints.h"
#include "controls/PixelDensity.h"
#include "controls/ScreenPlace.h"
#include "panel/MainComponent.h"
#include "platform/OutputLevels.h"
#include "state/PanelSettings.h"

namespace
{
constexpr int panelBaseWidth = 748;
constexpr int panelBaseHeight = 584;
constexpr int minimumWidth = 374;
constexpr int maximumWidth = 748;
constexpr int hiddenCheckMs = 500;
} // namespace

PelvanoApplication::MainWindow::MainWindow (const juce::String& title) :
    DocumentWindow (title, juce::Colours::lightgrey, DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);

    auto* panel = new MainComponent (panelBaseWidth, panelBaseHeight, title, MainComponent::Pictures::onceSized);
    setContentOwned (panel, true);

    const auto menuBarHeight = panel->menuBarHeight;
    installConstrainer (menuBarHeight);

    const auto windowState = panel->appProperties.getUserSettings()->getValue (windowPositionKey, {});

    setResizable (true, true);
    restorePosition (windowState, menuBarHeight);
    windowManagerResizes = std::make_unique<WindowManagerResizeConstrainer> (*this, *constrainer);

    // Added to the desktop only now: switching a window on the desktop to the native title bar
    // maps it for a moment, which flashed an empty window in the corner of the screen.
    addToDesktop();

    // Only on the desktop does the panel know the density its pictures are shown at.
    panel->showPicturesAtItsSize();
    windowManagerLimits = std::make_unique<WindowManagerLimits> (*this,
                                                                 juce::Point<int> (constrainer->getMinimumWidth(), constrainer->getMinimumHeight() + menuBarHeight),
                                                                 juce::Point<int> (constrainer->getMaximumWidth(), constrainer->getMaximumHeight() + menuBarHeight));
    setVisible (true);

    // JUCE tells no minimising on X11 (the window manager only sets WM_STATE): it is looked at.
    startTimer (hiddenCheckMs);
}

void PelvanoApplication::MainWindow::timerCallback()
{
    platform::pauseOutputLevels (! isVisible() || isMinimised());
}

PelvanoApplication::MainWindow::~MainWindow()
{
    stopTimer();
    windowManagerLimits = nullptr;
    windowManagerResizes = nullptr;
    setConstrainer (nullptr);
    constrainer = nullptr;
}

void PelvanoApplication::MainWindow::closeButtonPressed()
{
    if (auto* panel = dynamic_cast<MainComponent*> (getContentComponent()))
        panel->saveVolumeSlidersUI();

    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void PelvanoApplication::MainWindow::setKeptOnTop (bool shouldBeKeptOnTop)
{
    if (auto* peer = getPeer())
        windowmanager::setKeptAbove (*peer, shouldBeKeptOnTop);

    keptOnTop = shouldBeKeptOnTop;
}

void PelvanoApplication::MainWindow::focusGained (FocusChangeType)
{
    // The window takes the focus when it is activated; the panel handles the keys.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

void PelvanoApplication::MainWindow::keepPlaceAcrossScaleChange (const std::function<void()>& scaleChange)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto densityOnScreen = [&]
    {
        const auto* display = displays.getPrimaryDisplay();
        return display != nullptr ? display->scale : 1.0;
    };

    const auto before = densityOnScreen();
    const auto bounds = getBounds();
    const auto corner = layoutToScreen (bounds.getTopLeft());

    // The sizes JUCE passes through on the way are no resizes of the manager's: the constrainer
    // would keep their centres.
    windowManagerResizes = nullptr;
    scaleChange();

    if (! juce::approximatelyEqual (densityOnScreen(), before))
    {
        auto moved = bounds.withPosition (screenToLayout (corner));

        // A window grown past the screen's edge is moved back onto it.
        if (const auto* display = displays.getDisplayForRect (moved))
            moved = moved.constrainedWithin (display->userArea);

        setBounds (moved);
        redrawAtPixelDensity (*this);
    }

    windowManagerResizes = std::make_unique<WindowManagerResizeConstrainer> (*this, *constrainer);
}

void PelvanoApplication::MainWindow::installConstrainer (int menuBarHeight)
{
    const auto width = getWidth();
    const auto height = getHeight();

    constrainer = std::make_unique<BorderBoundsConstrainer>();
    setConstrainer (constrainer.get());
    constrainer->menuBarHeight = menuBarHeight;

    // Before the window is mapped (and with no window manager at all) no frame is known yet: zero.
    if (auto* peer = getPeer())
        if (const auto frameSize = peer->getFrameSizeIfPresent())
            constrainer->frame = *frameSize;

    const auto aspect = (double) width / (double) (height - menuBarHeight);
    constrainer->setFixedAspectRatio (aspect);
    constrainer->setSizeLimits (minimumWidth,
                                (int) (minimumWidth / aspect),
                                maximumWidth,
                                (int) (maximumWidth / aspect));
}

void PelvanoApplication::MainWindow::restorePosition (const juce::String& windowState, int menuBarHeight)
{
    if (restoreWindowStateOnScreen (*this, windowState))
        return;

    // The default size is half the artwork, below the menu strip.
    const auto defaultWidth = minimumWidth;
    const auto defaultHeight = panelBaseHeight / 2 + menuBarHeight;
    setSize (defaultWidth, defaultHeight);
    centreWithSize (defaultWidth, defaultHeight);
}
