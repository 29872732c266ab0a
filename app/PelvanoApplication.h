#pragma once

#include "app/DesktopSettingsWatch.h"
#include "app/QuitSignals.h"
#include "app/SingleInstanceChannel.h"
#include "controls/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>

class MainComponent;

/** The application object: owns the one main window and applies the factory-defaults argument,
    at start-up and when a second start hands its command line over.
*/
class PelvanoApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    PelvanoApplication();
    ~PelvanoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    MainWindow* getMainWindow() const noexcept;

private:
    MainComponent* getPanel() const;
    void applyCommandLine (const juce::String& commandLine);

    /** Brings the window to the desktop's scale after the desktop's settings changed. */
    void followDesktopScale();

    /** Ends a start that does not become the running panel, saying why on stderr. */
    void endStart (int exitCode, const juce::String& reason);

    // Declared first, so destroyed last: the claim is let go only once the state is saved.
    SingleInstanceChannel instanceChannel;
    std::unique_ptr<QuitSignals> quitSignals;
    std::future<juce::Typeface::Ptr> panelTypeface;
    std::unique_ptr<DesktopSettingsWatch> desktopSettings;
    std::unique_ptr<QueuedWindowEvents> queuedWindowEvents;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelvanoApplication)
};
