#include "panel/PanelBackgrounds.h"

#include "QuorBinaryData.h"
#include "controls/ImageRescale.h"

juce::Image getUnlitBackground()
{
    return juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size);
}

juce::Image getLitBackground()
{
    return juce::ImageCache::getFromMemory (QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size);
}

juce::Image rescaleBackground (const juce::Image& source, int width, int height)
{
    return rescaleCleanly (source, width, height);
}
