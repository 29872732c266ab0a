#include "support/JuceTestEnvironment.h"

void JuceTestEnvironment::SetUp()
{
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void JuceTestEnvironment::TearDown()
{
    juce::ImageCache::releaseUnusedImages();
    juce = nullptr;
}
