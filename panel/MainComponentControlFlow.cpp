#include "panel/MainComponent.h"

#include "device/AudioBinding.h"

namespace
{
constexpr int masterMuteLeft = 8;

/** The master mute on the same side (left for even indices) as a channel. */
int masterMuteIndexFor (int channelIndex)
{
    return masterMuteLeft + channelIndex % 2;
}
} // namespace

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    if (muteButtons.contains (dynamic_cast<juce::ImageButton*> (button)))
        handleMuteClick (*button);
    else if (linkButtons.contains (dynamic_cast<juce::ImageButton*> (button)))
        storeControlState();

    menuItemsChanged();
}

void MainComponent::handleMuteClick (juce::Button& button)
{
    const auto state = button.getToggleState();
    const auto setState = [state] (juce::Button* b)
    { b->setToggleState (state, juce::dontSendNotification); };

    if (&button == muteMasterL.get() || &button == muteMasterR.get())
    {
        // Linked, both sides follow; unlinked, only the clicked master's side (even indices left).
        const auto side = &button == muteMasterL.get() ? 0 : 1;

        for (int i = 0; i < muteButtons.size(); ++i)
            if (linkMaster->getToggleState() || i % 2 == side)
                setState (muteButtons[i]);
    }
    else
    {
        const auto name = button.getName();
        const juce::ImageButton* pairLinks[] { link12.get(), link34.get(), link56.get(), link78.get() };

        for (int channel = 1; channel <= outputChannels; ++channel)
        {
            if (name.contains (juce::String (channel)))
            {
                const auto pair = (channel - 1) / 2;

                if (pairLinks[pair]->getToggleState())
                {
                    setState (muteButtons[2 * pair]);
                    setState (muteButtons[2 * pair + 1]);
                }

                break;
            }
        }
    }

    storeControlState();
    actionListenerCallback ("mute_update");
}

void MainComponent::releaseMute (int channelIndex)
{
    auto& masterMute = *muteButtons[masterMuteIndexFor (channelIndex)];

    // The master's other channels stay muted, each by its own button.
    if (masterMute.getToggleState())
    {
        for (int i = channelIndex % 2; i < masterMuteLeft; i += 2)
            muteButtons[i]->setToggleState (true, juce::dontSendNotification);

        masterMute.setToggleState (false, juce::dontSendNotification);
    }

    muteButtons[channelIndex]->setToggleState (false, juce::dontSendNotification);
    mutesOnInterface.reset ((size_t) channelIndex);
}

//==============================================================================
void MainComponent::actionListenerCallback (const juce::String& message)
{
    if (message.startsWith ("master_volume_update"))
        applyMasterMove();
    else if (message == "mute_update")
        writeMutes();
    else if (message.startsWith ("volume_update"))
        writeChannelVolumes();
}

void MainComponent::writeMutes()
{
    ownWritePending = true;

    // Only the channels whose mute changed: another program's volume on the others stays.
    for (int i = 0; i < outputChannels; ++i)
    {
        const auto muted = isChannelMuted (i);

        if (muted != mutesOnInterface[(size_t) i])
            writeChannelVolume (i, muted ? muteFloorDecibels : getChannelVolume (i));

        mutesOnInterface.set ((size_t) i, muted);
    }

    startTimer (ownWriteGuardTimer, 100);
}

void MainComponent::pushStoredVolumes()
{
    // Only the channels that differ, so that the echo of this push ends it.
    auto wrote = false;

    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
    {
        const auto stored = isChannelMuted (i) ? muteFloorDecibels : getChannelVolume (i);
        Float32 decibels = 0.0f;

        if (! readChannelVolume (i, decibels) || decibels != (Float32) stored)
        {
            writeStoredVolume (i);
            wrote = true;
        }
    }

    if (wrote)
    {
        ownWritePending = true;
        startTimer (ownWriteGuardTimer, 100);
    }
}

void MainComponent::writeStoredVolume (int channelIndex)
{
    // The interface may hold any volume for a muted channel: the mute is applied too.
    const auto muted = isChannelMuted (channelIndex);
    writeChannelVolume (channelIndex, muted ? muteFloorDecibels : getChannelVolume (channelIndex));
    mutesOnInterface.set ((size_t) channelIndex, muted);
}

void MainComponent::writeChannelVolumes()
{
    forgetMasterShortfallOfMovedChannels();
    ownWritePending = true;
    writeMovedChannels();
    startTimer (ownWriteGuardTimer, 100);
}

void MainComponent::writeMovedChannels()
{
    // Only the faders that moved: another program's volume on the others stays.
    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
    {
        if (getFaderValue (i) != faderPositionsOfVolumes[(size_t) i])
        {
            takeChannelVolume (i, getFaderValue (i));
            setHWVolumeAndDbLabel (i, channelVolumes[(size_t) i]);
        }
    }

    storeControlState();
}

void MainComponent::takeChannelVolume (int channelIndex, double decibels)
{
    channelVolumes[(size_t) channelIndex] = decibels;
    faderPositionsOfVolumes[(size_t) channelIndex] = getFaderValue (channelIndex);
}

void MainComponent::applyMasterMove()
{
    const auto left = masterSlider->leftSlider.getValue();
    const auto right = masterSlider->rightSlider.getValue();
    showMasterLevels();

    ownWritePending = true;
    const auto moveLeft = left - lastMasterLeft;
    const auto moveRight = right - lastMasterRight;
    forgetMasterShortfallOfMovedChannels();

    for (int g = 0; g < sliderGroups.size(); ++g)
    {
        moveChannelWithMaster (2 * g, moveLeft);
        moveChannelWithMaster (2 * g + 1, moveRight);

        // A linked pair moves the partner by the fader's distance from these: left stale, the
        // next move of a clamped pair would raise the partner by the master's move as well.
        auto& group = *sliderGroups[g];
        group.leftValue = group.leftSlider.getValue();
        group.rightValue = group.rightSlider.getValue();
    }

    writeMovedChannels();
    startTimer (ownWriteGuardTimer, 100);
    lastMasterLeft = left;
    lastMasterRight = right;
}

void MainComponent::moveChannelWithMaster (int channelIndex, double move)
{
    auto& group = *sliderGroups[channelIndex / 2];
    auto& fader = channelIndex % 2 == 0 ? group.leftSlider : group.rightSlider;
    const auto index = (size_t) channelIndex;

    // The faders' range clamps and snaps the moved value; what it cannot take is kept for the
    // move back, so that a master move and its reverse leave the channel where it was. The
    // channels whose faders moved are written after.
    const auto wanted = fader.getValue() + masterShortfall[index] + move;
    fader.setValue (wanted, juce::dontSendNotification);
    masterShortfall[index] = wanted - fader.getValue();
    masterPlacedValues[index] = fader.getValue();
}

void MainComponent::forgetMasterShortfallOfMovedChannels()
{
    // A channel that moved since the master placed it, by the user, by another program or by
    // a restore, starts again from where it is.
    for (int i = 0; i < 2 * sliderGroups.size(); ++i)
        if (getFaderValue (i) != masterPlacedValues[(size_t) i])
            masterShortfall[(size_t) i] = 0.0;
}

void MainComponent::showMasterLevels()
{
    // The same form as the channels' read-outs, whichever way the master got there.
    masterDbLabelLeft->setText (decibelReadout (masterSlider->leftSlider.getValue()), juce::dontSendNotification);
    masterDbLabelRight->setText (decibelReadout (masterSlider->rightSlider.getValue()), juce::dontSendNotification);
}

void MainComponent::setHWVolumeAndDbLabel (int channelIndex, double decibels)
{
    const auto masterMute = masterMuteIndexFor (channelIndex);

    if (juce::isPositiveAndBelow (channelIndex, muteButtons.size()) && masterMute < muteButtons.size() && ! muteButtons[channelIndex]->getToggleState() && ! muteButtons[masterMute]->getToggleState())
        writeChannelVolume (channelIndex, decibels);

    dbLabels[channelIndex]->setText (decibelReadout (decibels), juce::dontSendNotification);
}

void MainComponent::writeChannelVolume (int channelIndex, double decibels)
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, (UInt32) (channelIndex + 1) };
    const auto value = (Float32) decibels;
    AudioObjectSetPropertyData (gOutAudioObjectID, &address, 0, nullptr, sizeof (value), &value);
    writtenSinceVolumeRead.set ((size_t) channelIndex);
}

//==============================================================================
bool MainComponent::isChannelMuted (int channelIndex) const
{
    return muteButtons[channelIndex]->getToggleState() || muteButtons[masterMuteIndexFor (channelIndex)]->getToggleState();
}

double MainComponent::getFaderValue (int channelIndex) const
{
    const auto& group = *sliderGroups[channelIndex / 2];
    return (channelIndex % 2 == 0 ? group.leftSlider : group.rightSlider).getValue();
}

double MainComponent::getChannelVolume (int channelIndex) const
{
    // A fader moved since is what the user asked for, though its message may still be on its way.
    const auto fader = getFaderValue (channelIndex);
    return fader != faderPositionsOfVolumes[(size_t) channelIndex] ? fader : channelVolumes[(size_t) channelIndex];
}
