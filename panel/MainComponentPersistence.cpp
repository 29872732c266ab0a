#include "panel/MainComponent.h"

void MainComponent::saveVolumeSlidersUI()
{
    auto* settings = appProperties.getUserSettings();

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getParentComponent()))
        settings->setValue ("WindowPosition", juce::var (window->getWindowStateAsString()));
}

void MainComponent::setFactoryDefaults() {}
