/*
 * Builds the three menus and carries out their commands. A chosen item reaches menuItemSelected by
 * its id, and menuItemsChanged afterwards has ticks and read-out follow the new state. Changes of
 * the sample rate run as background jobs in rateChanges, which hand their result back to the
 * message thread, where 0 stands for no agreed rate. Building the Config menu also refreshes the
 * rate label and the interface notes.
 */
#include "panel/MainComponent.h"

#include "device/RegisterDeviceCallBacksMac.h"
#include "panel/KeptOnTop.h"
#include "platform/AudioSettings.h"
#include "state/RestoreService.h"

#include <cmath>

namespace
{
// The six rates take the ids 8448 to 8453, counted up from firstRateItem. Ids not listed here go
// to handlePresetMenuItem, so a new item must not use one of the presets' ids.
enum MenuItem
{
    alwaysOnTopItem = 8192,
    audioSettingsItem = 8193,
    exitItem = 8194,
    factoryDefaultsItem = 8195,
    restoreServiceItem = 8197,
    aboutItem = 8199,
    keyboardItem = 8200,
    firstRateItem = 8448
};

struct RateItem
{
    double rate;
    const char* text;
};

// Padded so that "Hz" lines up under the five- and six-digit rates.
constexpr RateItem rateItems[] = {
    { 44100.0, "44100  Hz" },
    { 48000.0, "48000  Hz" },
    { 88200.0, "88200  Hz" },
    { 96000.0, "96000  Hz" },
    { 176400.0, "176400 Hz" },
    { 192000.0, "192000 Hz" },
};

constexpr int rateItemCount = (int) std::size (rateItems);

/** The rate in whole hertz, or 0 (no rate) for a value that is not a number or infinite: neither
    has an integer part. */
double wholeHertz (double rate)
{
    // The fraction is dropped, not rounded: 48000.7 matches the 48000 item, while 47999.9 becomes
    // 47999 and matches none.
    return std::isfinite (rate) ? std::trunc (rate) : 0.0;
}

// Callers set the rate to 0 beforehand, so that a side that cannot be read counts as having no
// rate.
OSStatus readNominalRate (AudioObjectID object, Float64& rate)
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyNominalSampleRate,
                                               kAudioObjectPropertyScopeWildcard,
                                               kAudioObjectPropertyElementMain };
    UInt32 size = sizeof (rate);
    return AudioObjectGetPropertyData (object, &address, 0, nullptr, &size, &rate);
}
} // namespace

juce::StringArray MainComponent::getMenuBarNames()
{
    return { "File", "Config", "Help" };
}

// The index follows the order of getMenuBarNames; a name added or moved there needs the same
// change here.
juce::PopupMenu MainComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
        case 0:
            return createFileMenu();
        case 1:
            return createConfigMenu();
        case 2:
            return createHelpMenu();
        default:
            return {};
    }
}

void MainComponent::menuItemSelected (int menuItemID, int)
{
    // The distance from firstRateItem is the row in rateItems: 8450 - 8448 = 2 selects 88200.
    if (menuItemID >= firstRateItem && menuItemID < firstRateItem + rateItemCount)
        selectSampleRate (rateItems[menuItemID - firstRateItem].rate);
    else if (menuItemID == alwaysOnTopItem)
        toggleAlwaysOnTop();
    else if (menuItemID == audioSettingsItem)
        openSoundSettings();
    else if (menuItemID == exitItem)
        quitApplication();
    else if (menuItemID == factoryDefaultsItem)
        askForFactoryDefaults();
    else if (menuItemID == aboutItem)
        showAboutDialog (getAboutWindow(), *this);
    else if (menuItemID == keyboardItem)
        showKeyMap();
    else if (menuItemID == restoreServiceItem)
        toggleRestoreService();
    else
        handlePresetMenuItem (menuItemID);

    // Ticks and the read-out follow the command.
    menuItemsChanged();
}

void MainComponent::menuBarActivated (bool) {}

juce::PopupMenu MainComponent::createFileMenu() const
{
    const auto* window = getParentComponent();
    const auto* keptOnTop = dynamic_cast<const KeptOnTop*> (window);
    // A window that implements KeptOnTop is asked for its own state, any other for JUCE's flag;
    // with no parent the item is unticked. toggleAlwaysOnTop chooses in the same order, so the
    // tick matches what a click switches.
    const auto onTop = keptOnTop != nullptr ? keptOnTop->isKeptOnTop() : window != nullptr && window->isAlwaysOnTop();

    juce::PopupMenu menu;
    menu.addItem (alwaysOnTopItem, "Always on top", true, onTop);
    menu.addSeparator();
    menu.addItem (audioSettingsItem, "Sound Settings");
    menu.addSeparator();
    menu.addItem (exitItem, "Exit");
    return menu;
}

juce::PopupMenu MainComponent::createConfigMenu()
{
    // When the rate comes out as 0, no item is ticked, since no row holds 0.
    const auto currentRate = wholeHertz (determineCurrentRate());

    juce::PopupMenu rates;

    for (int index = 0; index < rateItemCount; ++index)
        rates.addItem (firstRateItem + index, rateItems[index].text, true, currentRate == rateItems[index].rate);

    juce::PopupMenu menu;
    menu.addItem (factoryDefaultsItem, "Factory Defaults");
    menu.addSeparator();
    menu.addSubMenu ("Sample rate", rates);
    menu.addSubMenu ("Presets", createPresetsMenu());
    // The tick means that the service is allowed to run, the opposite of masked.
    menu.addItem (restoreServiceItem, "Restore at Plug-in and Login", true, ! restoreservice::isMasked());

    setSampleRateLabelText (currentRate);
    updateInterfaceNotes();
    return menu;
}

juce::PopupMenu MainComponent::createHelpMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (aboutItem, "About");
    menu.addItem (keyboardItem, "Keyboard");
    return menu;
}

double MainComponent::determineCurrentRate()
{
    // Only read: the menus are built at every change, and sides that disagree are brought
    // together by the arrival and by the listener, not here.
    Float64 inputRate = 0.0, outputRate = 0.0;
    readNominalRate (gInAudioObjectID, inputRate);
    readNominalRate (gOutAudioObjectID, outputRate);
    // Input at 44100 and output at 48000 give 0, as do two sides that could not be read.
    return inputRate == outputRate ? inputRate : 0.0;
}

void MainComponent::selectSampleRate (double rate)
{
    // The label stays without a number until the job reports what became of the change.
    setSampleRateLabelText (0.0);
    changeRateInTheBackground ([rate]
                               {
                                   // hw_setSampleRate only tells whether both sides agree; a refused rate
                                   // leaves them agreeing on the old one, which must not be shown as the new.
                                   const auto changed = hw_setSampleRate (rate);
                                   Float64 outputRate = 0.0;
                                   return changed && readNominalRate (gOutAudioObjectID, outputRate) == kAudioHardwareNoError && outputRate == rate ? rate : 0.0; });
}

void MainComponent::alignSampleRates()
{
    changeRateInTheBackground ([]
                               {
                                   // The input side follows the output side's rate.
                                   Float64 inputRate = 0.0, outputRate = 0.0;
                                   // If this read fails, the input rate stays at 0 and differs
                                   // from the output's, so the rate is set again.
                                   readNominalRate (gInAudioObjectID, inputRate);

                                   if (readNominalRate (gOutAudioObjectID, outputRate) != kAudioHardwareNoError)
                                       return 0.0;

                                   // Sides that already agree are left alone, because
                                   // hw_setSampleRate is reached only when they differ.
                                   return inputRate == outputRate || hw_setSampleRate (outputRate) ? outputRate : 0.0; });
}

void MainComponent::changeRateInTheBackground (std::function<double()> change)
{
    // hw_setSampleRate may wait for the interface's second side: never on the message thread.
    rateChanges.addJob ([change = std::move (change), panel = juce::Component::SafePointer<MainComponent> (this)]
                        {
                            // Runs on a thread of the pool, so it must not touch the panel. The
                            // SafePointer is tested later, on the message thread, where the panel
                            // may be gone by then.
                            const auto shown = change();
                            juce::MessageManager::callAsync ([panel, shown]
                                                             {
                                                                 if (panel == nullptr)
                                                                     return;

                                                                 // The rebuild then shows the rate the interface has.
                                                                 panel->setSampleRateLabelText (shown);
                                                                 panel->menuItemsChanged(); }); });
}

bool MainComponent::isChangingRate() const
{
    // Counts waiting jobs as well as the running one. It can turn false before the label shows the
    // result, which travels in a separate message.
    return rateChanges.getNumJobs() > 0;
}

void MainComponent::toggleRestoreService()
{
    if (! restoreservice::setMasked (! restoreservice::isMasked()))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Restore at Plug-in and Login",
                                                "It could not be changed: " + restoreservice::getMaskFile().getFullPathName() + " is a unit of your own, or cannot be written.");
}

void MainComponent::toggleAlwaysOnTop()
{
    // KeptOnTop comes first, since such a window keeps its own record of the state, which JUCE's
    // flag alone need not match.
    if (auto* keptOnTop = dynamic_cast<KeptOnTop*> (getParentComponent()))
        keptOnTop->setKeptOnTop (! keptOnTop->isKeptOnTop());
    else if (auto* window = getParentComponent())
        window->setAlwaysOnTop (! window->isAlwaysOnTop());
}

void MainComponent::askForFactoryDefaults()
{
    // One click would otherwise take every output to its loudest.
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Factory Defaults")
                             .withMessage ("Set every output to 0 dB, the loudest, unmute and link every pair, "
                                           "and set the sample rate to 48000 Hz?")
                             .withButton ("Reset")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);

    // The box returns at once and is answered later, when the panel may have been destroyed; hence
    // the SafePointer.
    juce::AlertWindow::showAsync (options, [panel = juce::Component::SafePointer<MainComponent> (this)] (int result)
                                  {
                                      // The first button, Reset, answers 1; Cancel and Escape 0.
                                      if (result == 1 && panel != nullptr)
                                      {
                                          panel->setFactoryDefaults();
                                          panel->menuItemsChanged();
                                      } });
}

void MainComponent::openSoundSettings()
{
    if (platform::openAudioSettings())
        return;

    // A menu item that does nothing looks broken: say what is missing instead.
    juce::StringArray programs;

    // Only the file names are listed, without their folders, to keep the message short.
    for (const auto& program : platform::getAudioSettingsPrograms())
        programs.add (juce::File (program.path).getFileName());

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle ("Sound Settings")
                             .withMessage ("No sound settings program is installed. Install one of these to open it from here: " + programs.joinIntoString (", ") + ".")
                             .withButton ("OK")
                             .withAssociatedComponent (this);
    juce::AlertWindow::showAsync (options, nullptr);
}

void MainComponent::quitApplication()
{
    // Asks the application to quit, which leaves it the chance to finish its own work or decline.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

// Created at first use and kept for later calls. The window is built around aboutContent, so the
// content has to exist first and must not be replaced while the window is in use.
juce::DialogWindow& MainComponent::getAboutWindow()
{
    if (aboutWindow == nullptr)
    {
        aboutContent = std::make_unique<AboutWindow> (aboutTitle);
        aboutWindow = createAboutDialog (*aboutContent);
    }

    return *aboutWindow;
}
