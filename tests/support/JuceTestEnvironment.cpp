#include "support/JuceTestEnvironment.h"

#include "resources/PanelTypeface.h"

void JuceTestEnvironment::SetUp()
{
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

    // Text is measured and drawn as the panel ships it.
    usePanelTypeface();
}

void JuceTestEnvironment::TearDown()
{
    juce::ImageCache::releaseUnusedImages();
    juce = nullptr;
}
