#include "app/PelvanoApplication.h"

#include "app/CommandLine.h"
#include "app/DesktopScale.h"
#include "app/DisplayCheck.h"
#include "app/MainWindow.h"
#include "machines/MachineChoice.h"
#include "panel/MainComponent.h"
#include "platform/MachineSelection.h"
#include "resources/PanelTypeface.h"
#include "state/PanelSettings.h"

#include <iostream>

PelvanoApplication::PelvanoApplication() = default;
PelvanoApplication::~PelvanoApplication() = default;

const juce::String PelvanoApplication::getApplicationName()
{
    return JUCE_APPLICATION_NAME_STRING;
}

const juce::String PelvanoApplication::getApplicationVersion()
{
    return JUCE_APPLICATION_VERSION_STRING;
}

bool PelvanoApplication::moreThanOneInstanceAllowed()
{
    // JUCE's own check locks a file shared by every user and never hands the command line over
    // on this platform; the per-user instance channel does both jobs instead.
    return true;
}

void PelvanoApplication::initialise (const juce::String& commandLine)
{
    // Answered before anything else, so that no running panel and no display is needed for it.
    if (const auto info = programInfoFor (commandLine); info.isNotEmpty())
    {
        std::cout << info << std::flush;
        return endStart (0, {});
    }

    switch (instanceChannel.claimOrHandOver (commandLine))
    {
        case SingleInstanceChannel::Start::handedOver:
            return endStart (0, {});
        case SingleInstanceChannel::Start::noAnswer:
            return endStart (1, "another start of the panel neither answers nor ends");
        case SingleInstanceChannel::Start::claimed:
            break;
    }

    // Read while the display check waits for the desktop's settings.
    panelTypeface = std::async (std::launch::async, loadPanelTypeface);

    if (const auto problem = findWhyNoWindowCanShow(); problem.isNotEmpty())
        return endStart (1, problem);

    // Listening starts before the window exists, so that a start racing this one is answered
    // soon; what arrives is delivered through the message loop, after this function has returned.
    instanceChannel.startListening ([] (const juce::String& handedOver)
                                    {
        if (auto* app = dynamic_cast<PelvanoApplication*> (JUCEApplicationBase::getInstance()))
            app->anotherInstanceStarted (handedOver); },
                                    [] (const std::vector<std::string>& arguments)
                                    {
        auto* app = dynamic_cast<PelvanoApplication*> (JUCEApplicationBase::getInstance());
        auto* panel = app != nullptr ? app->getPanel() : nullptr;
        return panel != nullptr ? panel->answerControlRequest (arguments) : controlchannel::Reply { 1, {}, "pelvanoctl: the panel is ending\n" }; });

    quitSignals = std::make_unique<QuitSignals> ([this]
                                                 { systemRequestedQuit(); });

    // The pictures are decoded while JUCE connects to the display and the window is made.
    MainComponent::startDecodingPictures();
    platform::setMachine (platform::createDefaultMachine());
    usePanelTypeface (panelTypeface.get());
    desktopSettings = std::make_unique<DesktopSettingsWatch> ([this]
                                                              { followDesktopScale(); });
    applyDesktopScale (findDesktopScale (desktopSettings->getSettings()));
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " v" + getApplicationVersion());
    queuedWindowEvents = std::make_unique<QueuedWindowEvents>();
    applyCommandLine (commandLine);
}

void PelvanoApplication::endStart (int exitCode, const juce::String& reason)
{
    if (reason.isNotEmpty())
        std::cerr << getApplicationName() << ": " << reason << std::endl;

    setApplicationReturnValue (exitCode);
    quit();
}

void PelvanoApplication::shutdown()
{
    instanceChannel.stopListening();

    if (auto* panel = getPanel())
        panel->saveVolumeSlidersUI();

    mainWindow = nullptr;
    desktopSettings = nullptr;
}

void PelvanoApplication::followDesktopScale()
{
    const auto wanted = findDesktopScale (desktopSettings->getSettings());

    if (mainWindow != nullptr)
        mainWindow->keepPlaceAcrossScaleChange ([wanted]
                                                { applyDesktopScale (wanted); });
    else
        applyDesktopScale (wanted);
}

void PelvanoApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // A start that seems to do nothing while the panel is minimised or hidden would be tried again.
    if (mainWindow != nullptr)
    {
        mainWindow->setMinimised (false);
        mainWindow->toFront (true);
    }

    applyCommandLine (commandLine);
}

void PelvanoApplication::systemRequestedQuit()
{
    quit();
}

PelvanoApplication::MainWindow* PelvanoApplication::getMainWindow() const noexcept
{
    return mainWindow.get();
}

MainComponent* PelvanoApplication::getPanel() const
{
    if (mainWindow == nullptr)
        return nullptr;

    return dynamic_cast<MainComponent*> (mainWindow->getContentComponent());
}

void PelvanoApplication::applyCommandLine (const juce::String& commandLine)
{
    auto* panel = getPanel();

    if (panel == nullptr || ! isFactoryDefaultsArgument (commandLine))
        return;

    panel->setFactoryDefaults();

    if (auto* settings = panel->appProperties.getUserSettings())
        settings->setValue (windowPositionKey, juce::var (juce::String()));
}
