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
    for (int g = 0; g < sliderGroups.size(); ++g)
    {
        auto& group = *sliderGroups[g];
        const auto left = 2 * g, right = 2 * g + 1;

        // Set without notification: following the device must not write back to it.
        if (! muteButtons[left]->getToggleState())
        {
            group.leftValue = hwVolumes[(size_t) left];
            group.leftSlider.setValue (group.leftValue, juce::dontSendNotification);
            dbLabels[left]->setText (formatDecibels (group.leftValue), juce::dontSendNotification);
        }

        if (! muteButtons[right]->getToggleState())
        {
            group.rightValue = hwVolumes[(size_t) right];
            group.rightSlider.setValue (group.rightValue, juce::dontSendNotification);
            dbLabels[right]->setText (formatDecibels (group.rightValue), juce::dontSendNotification);
        }

        // A muted channel that another program raised above the floor is no longer muted.
        if (right < muteButtons.size())
        {
            for (const auto index : { left, right })
                if (muteButtons[index]->getToggleState() && hwVolumes[(size_t) index] > -63.5)
                    muteButtons[index]->setToggleState (false, juce::dontSendNotification);
        }
    }
}
