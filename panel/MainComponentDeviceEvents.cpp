#include "panel/MainComponent.h"

#include "device/ArrivalRestore.h"
#include "device/AudioBinding.h"
#include "device/Registration.h"

namespace
{
/*  The device layer calls OnApiCallback on its own threads with the context it was given, and
    the registrations are never withdrawn, so a call may still come in for a panel that is being
    or has been destroyed. The panel that may receive events is therefore kept here as well: it
    is set and cleared only on the message thread, first thing in the destructor, and read only
    with the message thread held. A call that gets the lock after the destructor has run finds a
    different receiver and returns without touching the old context. */
MainComponent* eventReceiver = nullptr;
} // namespace

void MainComponent::registerForDeviceEvents()
{
    eventReceiver = this;

    mydeviceStruct.context = this;
    mydeviceStruct.vendorId = pelvanoVendorId;
    mydeviceStruct.productId = pelvanoProductId;
    mydeviceStruct.productName = "Pelvano";
    mydeviceStruct.deviceName = "Pelvano";
    mydeviceStruct.manufacturerName = "Quor Sound Systems";
    mydeviceStruct.callback = OnApiCallback;

    registerDeviceCallbacks();
}

void MainComponent::unregisterFromDeviceEvents()
{
    if (eventReceiver == this)
        eventReceiver = nullptr;
}

void MainComponent::OnApiCallback (void* context, void*, Quor_CallbackEvent event)
{
    if (context == nullptr)
        return;

    const juce::MessageManagerLock lock;

    if (! lock.lockWasGained() || context != eventReceiver)
        return;

    static_cast<MainComponent*> (context)->handleDeviceEvent (event);
}

void MainComponent::handleDeviceEvent (Quor_CallbackEvent event)
{
    switch (event)
    {
        case DeviceArrived:
            handleDeviceArrival();
            break;
        case DeviceRemoved:
            handleDeviceRemoval();
            break;
        case DevicePropertyChanged:
            handlePropertyChange();
            break;
        case SystemWillSleep:
        case SystemWillPowerOn:
        case SystemHasPoweredOn:
        default:
            break;
    }
}

void MainComponent::handleDeviceArrival()
{
    arrivalRestore.arrived (ArrivalRestore::Clock::now());

    // What was reset before the interface came replaces what was stored, so that the arrival
    // restores and pushes the reset instead.
    if (factoryResetPending)
    {
        resetControls();
        storeControlState();
    }

    setButtonsAndSlidersVisible (true);
    updateInterfaceNotes();

    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
    {
        writeStoredVolume (i);
        dbLabels[i]->setText (decibelReadout (getChannelVolume (i)), juce::dontSendNotification);
    }

    restoreVolumeSlidersUI();

    // The master starts at the loudest channel of each side.
    auto loudestLeft = SliderStereoGroup::minimumDecibels, loudestRight = SliderStereoGroup::minimumDecibels;

    for (auto* group : sliderGroups)
    {
        loudestLeft = juce::jmax (loudestLeft, group->leftSlider.getValue());
        loudestRight = juce::jmax (loudestRight, group->rightSlider.getValue());
    }

    masterSlider->setLevels (loudestLeft, loudestRight);
    showMasterLevels();

    lastMasterLeft = masterSlider->leftSlider.getValue();
    lastMasterRight = masterSlider->rightSlider.getValue();

    if (factoryResetPending)
    {
        factoryResetPending = false;
        writeFactoryDeviceState();
    }

    attachMeters();
    alignSampleRates();
    menuItemsChanged();
}

void MainComponent::handleDeviceRemoval()
{
    setButtonsAndSlidersVisible (false);
    updateInterfaceNotes();
    saveVolumeSlidersUI();
    detachMeters();
}

void MainComponent::handlePropertyChange()
{
    arrivalRestore.observe (isRestorePending, ArrivalRestore::Clock::now());

    // While our own writes may still be echoing back, the change is taken to be ours.
    if (ownWritePending)
    {
        changedDuringOwnWrite = true;
    }
    // Soon after an arrival, another program restores the volumes it saved for the interface, at
    // a moment of its own: the stored state wins, pushed again.
    else if (arrivalRestore.countsAsRestore (ArrivalRestore::Clock::now()))
    {
        pushStoredVolumes();
    }
    else
    {
        readDeviceVolumes();
        startTimer (faderFollowUpTimer, 100);
    }

    menuItemsChanged();
}

void MainComponent::readDeviceVolumes()
{
    for (int i = 0; i < (int) hwVolumes.size(); ++i)
    {
        // A channel that could not be read keeps what the panel last knew of it.
        Float32 decibels = 0.0f;
        volumesRead.set ((size_t) i, readChannelVolume (i, decibels));

        if (volumesRead[(size_t) i])
            hwVolumes[(size_t) i] = decibels;
    }

    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
        fadersAtVolumeRead[(size_t) i] = getFaderValue (i);

    writtenSinceVolumeRead.reset();
}

bool MainComponent::readChannelVolume (int channelIndex, float& decibels) const
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (channelIndex + 1) };
    UInt32 size = sizeof (decibels);
    return AudioObjectGetPropertyData (gOutAudioObjectID, &address, 0, nullptr, &size, &decibels) == kAudioHardwareNoError;
}
