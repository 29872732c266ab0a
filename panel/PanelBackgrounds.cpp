#include "panel/PanelBackgrounds.h"

#include "QuorBinaryData.h"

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
    if (!source.isValid() || width <= 0 || height <= 0)
        return {};

    if (source.getWidth() == width && source.getHeight() == height)
        return source;

    // What Image::rescaled does, but into a cleared image: its own leaves the pixels that the
    // scaled picture covers only partly (the last row and column) blended with uninitialised memory.
    juce::Image result (source.getFormat(), width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                  (float) height / (float) source.getHeight()));
    return result;
}
