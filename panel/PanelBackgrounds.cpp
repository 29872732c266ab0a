#include "panel/PanelBackgrounds.h"

#include "controls/ImageRescale.h"
#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"

void startDecodingBackgrounds()
{
    startDecodingPicture (QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size);
    startDecodingPicture (QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size);
}

juce::Image getUnlitBackground()
{
    return getDecodedPicture (QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size);
}

juce::Image getLitBackground()
{
    return getDecodedPicture (QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size);
}

juce::Image rescaleBackground (const juce::Image& source, int width, int height)
{
    return rescaleCleanly (source, width, height);
}
