#include "panel/MainComponent.h"

void MainComponent::timerCallback (int timerID)
{
    if (timerID == ownWriteGuardTimer)
    {
        stopTimer (ownWriteGuardTimer);
        ownWritePending = false;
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
        if (! isTakenOverByThePanel (i))
            followDeviceVolume (i);
}

bool MainComponent::isTakenOverByThePanel (int channelIndex) const
{
    // Written since the read, the interface holds the panel's value; moved since, the fader's
    // write may still be on its way.
    return writtenSinceVolumeRead[(size_t) channelIndex] || getFaderValue (channelIndex) != fadersAtVolumeRead[(size_t) channelIndex];
}

void MainComponent::followDeviceVolume (int channelIndex)
{
    auto& group = *sliderGroups[channelIndex / 2];
    const auto isLeft = channelIndex % 2 == 0;
    const auto volume = hwVolumes[(size_t) channelIndex];
    auto& mute = *muteButtons[channelIndex];

    if (! mute.getToggleState())
    {
        // Another program's value replaces whatever the master still owed the channel.
        if (volume != (isLeft ? group.leftSlider : group.rightSlider).getValue())
            masterShortfall[(size_t) channelIndex] = 0.0;

        // Set without notification: following the device must not write back to it.
        (isLeft ? group.leftValue : group.rightValue) = volume;
        (isLeft ? group.leftSlider : group.rightSlider).setValue (volume, juce::dontSendNotification);
        dbLabels[channelIndex]->setText (formatDecibels (volume), juce::dontSendNotification);
    }
    else if (volume > muteFloorDecibels)
    {
        // A muted channel that another program raised above the floor is no longer muted.
        mute.setToggleState (false, juce::dontSendNotification);
    }
}
