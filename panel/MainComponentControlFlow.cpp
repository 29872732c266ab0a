#include "panel/MainComponent.h"

void MainComponent::buttonClicked (juce::Button*)
{
    menuItemsChanged();
}

void MainComponent::actionListenerCallback (const juce::String&) {}
