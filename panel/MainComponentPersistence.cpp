/*
 * Moves the panel's control state to and from the user settings, and resets both the audio device
 * and the controls to factory values. Storing and restoring share one set of keys: a fader's is
 * its group's name joined to its own, a button's is its plain name. A reset writes the device
 * first, then the controls, and stores last, so that the settings receive the reset values.
 */
#include "panel/MainComponent.h"

#include "controls/ScreenPlace.h"
#include "device/AudioBinding.h"
#include "device/SampleRate.h"
#include "state/PanelSettings.h"

namespace
{
// The names are joined with no separator, so the joined text must stay unique. Renaming a group or
// fader orphans its stored value, which then restores from the "0.0" default.
juce::String faderKey (const SliderStereoGroup& group, const juce::Slider& fader)
{
    return group.getName() + fader.getName();
}
} // namespace

void MainComponent::saveVolumeSlidersUI()
{
    auto* settings = appProperties.getUserSettings();

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getParentComponent()))
        settings->setValue (windowPositionKey, juce::var (getWindowStateOnScreen (*window)));

    // With no interface bound, the stored control values stay as they were and just the window
    // position is written.
    if (isInterfaceBound())
        storeControlState();
}

void MainComponent::storeControlState()
{
    auto* settings = appProperties.getUserSettings();

    for (int i = 0; i < sliderGroups.size(); ++i)
    {
        const auto& group = *sliderGroups[i];
        // Group i holds channels 2 * i and 2 * i + 1, counted from zero: group 1 stores channels 2
        // and 3.
        settings->setValue (faderKey (group, group.leftSlider), getChannelVolume (2 * i));
        settings->setValue (faderKey (group, group.rightSlider), getChannelVolume (2 * i + 1));
    }

    for (auto* buttons : { &muteButtons, &linkButtons })
        for (auto* button : *buttons)
            settings->setValue (button->getName(), button->getToggleState() ? "true" : "false");
}

void MainComponent::restoreVolumeSlidersUI()
{
    auto* settings = appProperties.getUserSettings();

    for (int i = 0; i < sliderGroups.size(); ++i)
    {
        auto& group = *sliderGroups[i];
        const auto left = parseStoredFaderValue (settings->getValue (faderKey (group, group.leftSlider), "0.0"));
        const auto right = parseStoredFaderValue (settings->getValue (faderKey (group, group.rightSlider), "0.0"));

        group.setLevels (left, right);
        takeChannelVolume (2 * i, left);
        takeChannelVolume (2 * i + 1, right);
        dbLabels[2 * i]->setText (decibelReadout (left), juce::dontSendNotification);
        dbLabels[2 * i + 1]->setText (decibelReadout (right), juce::dontSendNotification);
    }

    for (auto* mute : muteButtons)
        mute->setToggleState (parseStoredMute (settings->getValue (mute->getName(), "false")), juce::dontSendNotification);

    // The defaults differ: with nothing stored, a link is parsed from "true" but a mute from
    // "false".
    for (auto* link : linkButtons)
        link->setToggleState (parseStoredLink (settings->getValue (link->getName(), "true")), juce::dontSendNotification);
}

void MainComponent::setFactoryDefaults()
{
    // With no interface bound the writes go nowhere, and its arrival would bring the stored state
    // back: the reset then waits for the interface.
    factoryResetPending = ! isInterfaceBound();

    writeFactoryDeviceState();
    resetControls();
    storeControlState();
}

void MainComponent::writeFactoryDeviceState()
{
    // The callable returns the new rate when the device call succeeds and 0.0 when it does not.
    changeRateInTheBackground ([]
                               { return hw_setSampleRate (48000.0) ? 48000.0 : 0.0; });

    // Element 0 addresses the device as a whole, not a single channel.
    const AudioObjectPropertyAddress muteAddress { kAudioDevicePropertyMute, kAudioDevicePropertyScopeOutput, 0 };
    const UInt32 unmuted = 0;
    AudioObjectSetPropertyData (gOutAudioObjectID, &muteAddress, 0, nullptr, sizeof (unmuted), &unmuted);

    for (int i = 0; i < outputChannels; ++i)
        writeChannelVolume (i, 0.0);

    mutesOnInterface.reset();
}

void MainComponent::resetControls()
{
    for (auto* group : getAllGroups())
        group->setLevels (0.0, 0.0);

    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
        takeChannelVolume (i, 0.0);

    // Set silently, so no button listener runs; the device side was already written by
    // writeFactoryDeviceState.
    for (auto* mute : muteButtons)
        mute->setToggleState (false, juce::dontSendNotification);

    for (auto* link : linkButtons)
        link->setToggleState (true, juce::dontSendNotification);

    for (auto* label : dbLabels)
        label->setText (decibelReadout (0.0), juce::dontSendNotification);

    masterDbLabelLeft->setText (decibelReadout (0.0), juce::dontSendNotification);
    masterDbLabelRight->setText (decibelReadout (0.0), juce::dontSendNotification);
}

// Both directions must be bound: an output alone does not count. An id of 0 is Core Audio's
// unknown object.
bool MainComponent::isInterfaceBound()
{
    return gOutAudioObjectID != 0 && gInAudioObjectID != 0;
}
