#include "panel/PanelBackgrounds.h"

#include "resources/ImageRescale.h"
#include "resources/PanelArtwork.h"
#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"

void startDecodingBackgrounds()
{
    // The half-size pair first: a first start shows it before anything else.
    startDecodingPicture (QUORBIN::temp_binary_data_10, QUORBIN::temp_binary_data_10Size);
    startDecodingPicture (QUORBIN::temp_binary_data_11, QUORBIN::temp_binary_data_11Size);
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

ArtworkAtDensity::PanelPictures getBackgroundsEmbeddedAt (juce::Point<int> pixels)
{
    if (pixels == juce::Point<int> (PanelArtwork::width, PanelArtwork::height))
        return { getUnlitBackground(), getLitBackground() };

    if (pixels == juce::Point<int> (PanelArtwork::halfWidth, PanelArtwork::halfHeight))
        return { getDecodedPicture (QUORBIN::temp_binary_data_10, QUORBIN::temp_binary_data_10Size),
                 getDecodedPicture (QUORBIN::temp_binary_data_11, QUORBIN::temp_binary_data_11Size) };

    return {};
}

juce::Image rescaleBackground (const juce::Image& source, int width, int height)
{
    return rescaleCleanly (source, width, height);
}
