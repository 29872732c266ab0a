#include "panel/MainComponent.h"

#include "device/RegisterDeviceCallBacksMac.h"
#include "platform/AudioSettings.h"
#include "state/RestoreService.h"

#include <cmath>

namespace
{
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
    return std::isfinite (rate) ? std::trunc (rate) : 0.0;
}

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
    if (menuItemID >= firstRateItem && menuItemID < firstRateItem + rateItemCount)
        selectSampleRate (rateItems[menuItemID - firstRateItem].rate);
    else if (menuItemID == alwaysOnTopItem)
        toggleAlwaysOnTop();
    else if (menuItemID == audioSettingsItem)
        openSoundSettings();
    else if (menuItemID == exitItem)
        quitApplication();
    else if (menuItemID == factoryDefaultsItem)
        setFactoryDefaults();
    else if (menuItemID == aboutItem)
        showAboutDialog (*aboutWindow, *this);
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

    juce::PopupMenu menu;
    menu.addItem (alwaysOnTopItem, "Always on top", true, window != nullptr && window->isAlwaysOnTop());
    menu.addSeparator();
    menu.addItem (audioSettingsItem, "Sound Settings");
    menu.addSeparator();
    menu.addItem (exitItem, "Exit");
    return menu;
}

juce::PopupMenu MainComponent::createConfigMenu()
{
    const auto currentRate = wholeHertz (determineCurrentRate());

    juce::PopupMenu rates;

    for (int index = 0; index < rateItemCount; ++index)
        rates.addItem (firstRateItem + index, rateItems[index].text, true, currentRate == rateItems[index].rate);

    juce::PopupMenu menu;
    menu.addItem (factoryDefaultsItem, "Factory Defaults");
    menu.addSeparator();
    menu.addSubMenu ("Sample rate", rates);
    menu.addSubMenu ("Presets", createPresetsMenu());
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
    Float64 inputRate = 0.0, outputRate = 0.0;
    readNominalRate (gInAudioObjectID, inputRate);
    const auto outputStatus = readNominalRate (gOutAudioObjectID, outputRate);

    if (inputRate == outputRate)
        return inputRate;

    // Building the menu brings the input side to the output side's rate.
    if (outputStatus == kAudioHardwareNoError && hw_setSampleRate (outputRate))
        return outputRate;

    return 0.0;
}

void MainComponent::selectSampleRate (double rate)
{
    // hw_setSampleRate only tells whether both sides agree; a refused rate leaves them agreeing
    // on the old one, which must not be shown as the new rate.
    const auto changed = hw_setSampleRate (rate);
    Float64 outputRate = 0.0;
    const auto applied = changed && readNominalRate (gOutAudioObjectID, outputRate) == kAudioHardwareNoError && outputRate == rate;
    setSampleRateLabelText (applied ? rate : 0.0);
}

void MainComponent::toggleRestoreService()
{
    if (! restoreservice::setMasked (! restoreservice::isMasked()))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Restore at Plug-in and Login",
                                                "It could not be changed: " + restoreservice::getMaskFile().getFullPathName() + " is a unit of your own, or cannot be written.");
}

void MainComponent::toggleAlwaysOnTop()
{
    if (auto* window = getParentComponent())
        window->setAlwaysOnTop (! window->isAlwaysOnTop());
}

void MainComponent::openSoundSettings()
{
    if (platform::openAudioSettings())
        return;

    // A menu item that does nothing looks broken: say what is missing instead.
    juce::StringArray programs;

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
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}
