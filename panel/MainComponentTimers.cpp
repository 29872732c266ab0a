#include "panel/MainComponent.h"

#include <utility>

void MainComponent::timerCallback (int timerID)
{
    if (timerID == ownWriteGuardTimer)
    {
        stopTimer (ownWriteGuardTimer);
        ownWritePending = false;

        if (std::exchange (changedDuringOwnWrite, false))
            handlePropertyChange();
    }
    else if (timerID == faderFollowUpTimer)
    {
        stopTimer (faderFollowUpTimer);
        followDeviceVolumes();
    }
}

void MainComponent::followDeviceVolumes()
{
    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
        if (volumesRead[(size_t) i] && ! isTakenOverByThePanel (i))
            followDeviceVolume (i);

    storeControlState();
}

bool MainComponent::isTakenOverByThePanel (int channelIndex) const
{
    // Written since the read, the interface holds the panel's value; moved since, the fader's
    // write may still be on its way.
    return writtenSinceVolumeRead[(size_t) channelIndex] || getFaderValue (channelIndex) != fadersAtVolumeRead[(size_t) channelIndex];
}

void MainComponent::followDeviceVolume (int channelIndex)
{
    const auto volume = hwVolumes[(size_t) channelIndex];

    if (! isChannelMuted (channelIndex))
    {
        showChannelVolume (channelIndex, volume);
    }
    else if (volume > muteFloorDecibels)
    {
        // A muted channel that another program raised above the floor is no longer muted, and
        // plays what that program set.
        releaseMute (channelIndex);
        showChannelVolume (channelIndex, volume);
    }
}

void MainComponent::showChannelVolume (int channelIndex, double decibels)
{
    auto& group = *sliderGroups[channelIndex / 2];
    const auto isLeft = channelIndex % 2 == 0;

    // Another program's value replaces whatever the master still owed the channel.
    if (decibels != channelVolumes[(size_t) channelIndex])
        masterShortfall[(size_t) channelIndex] = 0.0;

    // Set without notification: following the device must not write back to it.
    (isLeft ? group.leftValue : group.rightValue) = decibels;
    (isLeft ? group.leftSlider : group.rightSlider).setValue (decibels, juce::dontSendNotification);
    dbLabels[channelIndex]->setText (decibelReadout (decibels), juce::dontSendNotification);
    takeChannelVolume (channelIndex, decibels);
}
