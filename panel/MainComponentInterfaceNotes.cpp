/*
 * Keeps the two text lines that report on the interface. updateInterfaceNotes chooses between the
 * sample rate and the missing interface, and writes the reason or the mute notice below; a click
 * on that notice, caught by mouseUp, unmutes the interface and updates the lines again.
 */
#include "panel/MainComponent.h"

#include "device/AudioBinding.h"

namespace
{
const AudioObjectPropertyAddress interfaceMuteAddress { kAudioDevicePropertyMute, kAudioDevicePropertyScopeOutput, kAudioObjectPropertyElementMain };

bool isInterfaceMuted()
{
    UInt32 muted = 0;
    UInt32 size = sizeof (muted);
    // A failed read counts as not muted, so no notice appears that a click could not act on.
    return AudioObjectGetPropertyData (gOutAudioObjectID, &interfaceMuteAddress, 0, nullptr, &size, &muted) == kAudioHardwareNoError && muted != 0;
}
} // namespace

// The read-out says what the controls cannot: that no interface is there and why, or that the
// interface was muted by another program, which no fader or M shows.
void MainComponent::configureInterfaceNotes()
{
    addChildComponent (*interfaceStateLabel);
    interfaceStateLabel->setLookAndFeel (&sampleRateLookAndFeel);
    interfaceStateLabel->setText (noInterfaceText, juce::dontSendNotification);

    addAndMakeVisible (*interfaceNoteLabel);
    interfaceNoteLabel->setJustificationType (juce::Justification::centredLeft);
    // Long text is squeezed to as little as 60 % of its width before it is shortened.
    interfaceNoteLabel->setMinimumHorizontalScale (0.6f);
    interfaceNoteLabel->setColour (juce::Label::textColourId, juce::Colour (0xffc4c9d0));
    // The label receives its own clicks; listening to it brings them to mouseUp.
    interfaceNoteLabel->addMouseListener (this, false);
}

void MainComponent::updateInterfaceNotes()
{
    const auto shown = masterSlider->isVisible();
    sampleRateLabel->setVisible (shown);
    interfaceStateLabel->setVisible (! shown);

    const auto note = shown ? (isInterfaceMuted() ? interfaceMutedText : juce::String())
                            : juce::String (readAbsenceReason());
    interfaceNoteLabel->setText (note, juce::dontSendNotification);
    interfaceNoteLabel->setMouseCursor (note == interfaceMutedText ? juce::MouseCursor::PointingHandCursor
                                                                   : juce::MouseCursor::NormalCursor);
}

void MainComponent::mouseUp (const juce::MouseEvent& event)
{
    // Clicks on the panel itself arrive here too.
    if (event.eventComponent != interfaceNoteLabel.get() || interfaceNoteLabel->getText() != interfaceMutedText)
        return;

    const UInt32 unmuted = 0;
    AudioObjectSetPropertyData (gOutAudioObjectID, &interfaceMuteAddress, 0, nullptr, sizeof (unmuted), &unmuted);
    // Reads the mute back, so the notice stays if the interface is still muted.
    updateInterfaceNotes();
}
