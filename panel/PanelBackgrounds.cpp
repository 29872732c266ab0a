/*
 * Supplies the embedded panel pictures at full size, at half size and as meter strips. The start
 * functions begin decoding ahead of need, and the getters later ask for the same data and size, so
 * a resource changed in one place must be changed in the other or the early start is wasted.
 */
#include "panel/PanelBackgrounds.h"

#include "resources/ImageRescale.h"
#include "resources/PanelArtwork.h"
#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"

void startDecodingBackgrounds()
{
    // What a first start shows first: the half-size pair and the meters' strips.
    startDecodingPicture (QUORBIN::temp_binary_data_10, QUORBIN::temp_binary_data_10Size);
    startDecodingPicture (QUORBIN::temp_binary_data_11, QUORBIN::temp_binary_data_11Size);
    startDecodingPicture (QUORBIN::temp_binary_data_12, QUORBIN::temp_binary_data_12Size);
    startDecodingPicture (QUORBIN::temp_binary_data_13, QUORBIN::temp_binary_data_13Size);
}

void startDecodingFullSizeBackgrounds()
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

ArtworkAtDensity::PanelPictures getBackgroundsEmbeddedAt (juce::Point<int> pixels)
{
    // Both dimensions must match exactly; a size one pixel off falls through to the empty pair at
    // the end.
    if (pixels == juce::Point<int> (PanelArtwork::width, PanelArtwork::height))
    {
        // Side by side where a start did not decode them early.
        startDecodingFullSizeBackgrounds();
        return { getUnlitBackground(), getLitBackground() };
    }

    if (pixels == juce::Point<int> (PanelArtwork::halfWidth, PanelArtwork::halfHeight))
        return { getDecodedPicture (QUORBIN::temp_binary_data_10, QUORBIN::temp_binary_data_10Size),
                 getDecodedPicture (QUORBIN::temp_binary_data_11, QUORBIN::temp_binary_data_11Size) };

    return {};
}

ArtworkAtDensity::PanelPictures getMeterStrips()
{
    // Resource 13 comes first and 12 second, against the order of their numbers. Swapping them
    // would exchange the two backgrounds' strips.
    return { getDecodedPicture (QUORBIN::temp_binary_data_13, QUORBIN::temp_binary_data_13Size),
             getDecodedPicture (QUORBIN::temp_binary_data_12, QUORBIN::temp_binary_data_12Size) };
}

juce::Image rescaleBackground (const juce::Image& source, int width, int height)
{
    return rescaleCleanly (source, width, height);
}
