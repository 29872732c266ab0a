/*
 * Checks two ways of decoding the embedded pictures against JUCE's own loader, pixel by pixel. The
 * first starts decodings ahead and collects them later, in any order, and must also serve a
 * picture that was collected before or never started. The second decodes opaque RGB pictures
 * directly and gives a null image for what it does not handle, which includes transparency and
 * damaged data.
 */
#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"
#include "resources/RgbPngDecoding.h"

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

    // Sizes are compared first, so that the loops below read matching positions and a null image
    // fails here with a readable message.
    if (! image.isValid() || image.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "size " << image.getBounds().toString() << " for " << expected.getBounds().toString();

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (image.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;

    return ::testing::AssertionSuccess();
}

// Takes a started decoding if there is one waiting, and otherwise has the picture decoded during
// the call.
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

    // Collected in the reverse of the order they were first started, so a plain first-in,
    // first-out hand-over would mix them up.
    EXPECT_TRUE (isDecodingOf (collect (closeButtonPicture), closeButtonPicture));
    EXPECT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));
}

TEST (PictureDecoding, APictureAskedForAgainOrNeverStartedIsDecodedOnTheSpot)
{
    startDecodingPicture (aboutPicture.data, aboutPicture.size);
    ASSERT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));

    // The started decoding was handed out; asking again must not wait for it a second time.
    EXPECT_TRUE (isDecodingOf (collect (aboutPicture), aboutPicture));
    // This picture is not started anywhere in this test, so it has to be decoded within the call.
    EXPECT_TRUE (isDecodingOf (collect (closeButtonPicture), closeButtonPicture));
}

/** Every embedded picture, and whether it is the opaque RGB kind decoded without JUCE's loader. */
struct NamedPicture
{
    const char* name;
    EmbeddedPicture picture;
    bool opaqueRgb;
};

// Google Test finds this overload by the argument's type and prints the name; without it, a
// failure would show the struct's raw bytes.
void PrintTo (const NamedPicture& picture, std::ostream* os)
{
    *os << picture.name;
}

class RgbPngDecoding : public ::testing::TestWithParam<NamedPicture>
{
};

TEST_P (RgbPngDecoding, GivesThePictureJucesLoaderGivesOrLeavesItToThatLoader)
{
    const auto& named = GetParam();
    const auto image = decodeRgbPng (named.picture.data, (size_t) named.picture.size);

    // A null image is the right answer here: it tells the caller to turn to JUCE's loader.
    if (! named.opaqueRgb)
    {
        EXPECT_TRUE (image.isNull()) << "a picture with transparency is JUCE's loader's";
        return;
    }

    EXPECT_TRUE (isDecodingOf (image, named.picture));
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    // JUCE's PNG loader leaves this property on its images, and code may read it. The default of
    // true makes a missing property fail as well as a wrong one.
    EXPECT_FALSE ((bool) image.getProperties()->getWithDefault ("originalImageHadAlpha", true));
}

// The pressed close button is the one picture here with transparency, and so the one that takes
// the null branch.
INSTANTIATE_TEST_SUITE_P (
    EveryEmbeddedPicture, RgbPngDecoding,
    ::testing::Values (NamedPicture { "UnlitPanel", { QUORBIN::temp_binary_data_2, QUORBIN::temp_binary_data_2Size }, true },
                       NamedPicture { "LitPanel", { QUORBIN::temp_binary_data_3, QUORBIN::temp_binary_data_3Size }, true },
                       NamedPicture { "CloseButton", closeButtonPicture, true },
                       NamedPicture { "CloseButtonPressed", { QUORBIN::temp_binary_data_5, QUORBIN::temp_binary_data_5Size }, false },
                       NamedPicture { "About", aboutPicture, true },
                       NamedPicture { "LinkedKnob", { QUORBIN::temp_binary_data_8, QUORBIN::temp_binary_data_8Size }, true },
                       NamedPicture { "Knob", { QUORBIN::temp_binary_data_9, QUORBIN::temp_binary_data_9Size }, true }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (RgbPngDecodingOfBadData, APictureCutShortOrDataThatIsNoPictureGivesNothing)
{
    const auto& unlit = QUORBIN::temp_binary_data_2;
    // 1024 zero bytes, which cannot begin with the PNG signature.
    const juce::MemoryBlock noPicture (1024, true);

    EXPECT_TRUE (decodeRgbPng (unlit, (size_t) QUORBIN::temp_binary_data_2Size / 2).isNull()) << "cut in its rows";
    // The signature takes 8 bytes and the header chunk's length and type 8 more, so 20 bytes end
    // right after the width.
    EXPECT_TRUE (decodeRgbPng (unlit, 20).isNull()) << "cut in its header";
    EXPECT_TRUE (decodeRgbPng (noPicture.getData(), noPicture.getSize()).isNull());
    EXPECT_TRUE (decodeRgbPng (nullptr, 0).isNull());
}
} // namespace
