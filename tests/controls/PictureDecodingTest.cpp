#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"

#include <gtest/gtest.h>

namespace
{
struct EmbeddedPicture
{
    const char* data;
    int size;
};

const EmbeddedPicture aboutPicture { QUORBIN::temp_binary_data_6, QUORBIN::temp_binary_data_6Size };
const EmbeddedPicture closeButtonPicture { QUORBIN::temp_binary_data_4, QUORBIN::temp_binary_data_4Size };

/** Decoded here, past every cache, as the reference for what a decoding must give. */
::testing::AssertionResult isDecodingOf (const juce::Image& image, const EmbeddedPicture& picture)
{
    const auto expected = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);

    if (! image.isValid() || image.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "size " << image.getBounds().toString() << " for " << expected.getBounds().toString();

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (image.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;

    return ::testing::AssertionSuccess();
}

juce::Image collect (const EmbeddedPicture& picture)
{
    return getDecodedPicture (picture.data, picture.size);
}

TEST (PictureDecoding, PicturesStartedTogetherComeBackEachAsItselfInAnyOrder)
{
    startDecodingPicture (aboutPicture.data, aboutPicture.size);
    startDecodingPicture (closeButtonPicture.data, closeButtonPicture.size);

    // Started twice before it is collected: still one decoding, handed out once.
    startDecodingPicture (aboutPicture.data, aboutPicture.size);

    EXPECT_TRUE (isDecodingOf (collect (closeButtonPicture), closeButtonPicture));
    EXPECT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));
}

TEST (PictureDecoding, APictureAskedForAgainOrNeverStartedIsDecodedOnTheSpot)
{
    startDecodingPicture (aboutPicture.data, aboutPicture.size);
    ASSERT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));

    // The started decoding was handed out; asking again must not wait for it a second time.
    EXPECT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));
    EXPECT_TRUE (isDecodingOf (collect (closeButtonPicture), closeButtonPicture));
}
} // namespace
