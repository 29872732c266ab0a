/*
 * Connects the panel to its keyboard control: setUpKeyboard describes the five strips and creates
 * the handler and the focus ring, and later changes of the modifier keys are passed on to that
 * handler.
 */
#include "panel/KeyMap.h"
#include "panel/MainComponent.h"

void MainComponent::setUpKeyboard()
{
    // Each strip lists its faders, left mute, link and right mute, in that order.
    const juce::Array<PanelKeyboard::Strip> strips {
        PanelKeyboard::Strip { ch12.get(), mute1.get(), link12.get(), mute2.get() },
        PanelKeyboard::Strip { ch34.get(), mute3.get(), link34.get(), mute4.get() },
        PanelKeyboard::Strip { ch56.get(), mute5.get(), link56.get(), mute6.get() },
        PanelKeyboard::Strip { ch78.get(), mute7.get(), link78.get(), mute8.get() },
        PanelKeyboard::Strip { masterSlider.get(), muteMasterL.get(), linkMaster.get(), muteMasterR.get() },
    };

    keyboard = std::make_unique<PanelKeyboard> (*this, *menuBar, strips);
    focusRing = std::make_unique<FocusRing> (*this);
}

void MainComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // The handler does not exist before setUpKeyboard has run.
    if (keyboard != nullptr)
        keyboard->modifierKeysChanged (modifiers);
}

void MainComponent::showKeyMap()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Keyboard", describeKeyMap(), "Close", this);
}
