/*
 * Round-trip checks for SPA pods: what the builders write as volumes, mute or sample rates, the
 * readers must return. Each test gets a fresh buffer and builder through its fixture, builds a pod
 * there and hands it to a reader. The pods lie inside that buffer, so none may be used after its
 * test ends.
 */
#include "machines/linux/pipewire/PodValues.h"

#include <spa/param/audio/format.h>
#include <spa/param/format.h>
#include <spa/pod/builder.h>

#include <gtest/gtest.h>

namespace
{
using linuxaudio::RateOffer;

/** A pod built into a buffer of its own. */
class PodBuffer
{
protected:
    std::uint8_t buffer[2048];
    spa_pod_builder builder {};

    PodBuffer() { spa_pod_builder_init (&builder, buffer, sizeof (buffer)); }

    // Makes an audio format object whose rate is a choice over the values, the first being the
    // default.
    const spa_pod& enumFormatWithRates (std::uint32_t choice, std::vector<std::int32_t> values)
    {
        spa_pod_frame object, rates;
        spa_pod_builder_push_object (&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        spa_pod_builder_prop (&builder, SPA_FORMAT_mediaType, 0);
        spa_pod_builder_id (&builder, SPA_MEDIA_TYPE_audio);
        spa_pod_builder_prop (&builder, SPA_FORMAT_AUDIO_rate, 0);
        spa_pod_builder_push_choice (&builder, &rates, choice, 0);

        for (const auto value : values)
            spa_pod_builder_int (&builder, value);

        // Frames close innermost first: the choice has to end before the object that holds it.
        spa_pod_builder_pop (&builder, &rates);
        return *(const spa_pod*) spa_pod_builder_pop (&builder, &object);
    }
};

class AProps : public ::testing::Test, protected PodBuffer
{
};

TEST_F (AProps, CarriesTheChannelVolumesWritten)
{
    const std::vector<float> amplitudes { 1.0f, 0.5f, 0.25f, 0.0f, 1.0f, 1.0f, 0.125f, 1.0f };
    const auto read = linuxaudio::readVolumeProps (*linuxaudio::buildChannelVolumes (builder, amplitudes));

    EXPECT_EQ (read.channelVolumes, amplitudes);
    EXPECT_FALSE (read.mute.has_value());
}

TEST_F (AProps, CarriesTheMuteWritten)
{
    const auto read = linuxaudio::readVolumeProps (*linuxaudio::buildMute (builder, true));

    EXPECT_EQ (read.mute, true);
    EXPECT_TRUE (read.channelVolumes.empty());
}

class AnEnumFormat : public ::testing::Test, protected PodBuffer
{
};

TEST_F (AnEnumFormat, OffersARangeOfRates)
{
    // The values are default, minimum and maximum, so 88200 fits between 44100 and 96000 while
    // 192000 lies above.
    const auto offer = linuxaudio::readOfferedRates (enumFormatWithRates (SPA_CHOICE_Range, { 48000, 44100, 96000 }));

    ASSERT_TRUE (offer.has_value());
    EXPECT_TRUE (offer->accepts (88200));
    EXPECT_FALSE (offer->accepts (192000));
}

TEST_F (AnEnumFormat, OffersAListOfRatesAfterItsDefault)
{
    // 48000 stands here as the default and again as an alternative, yet the expected list holds it
    // once.
    const auto offer = linuxaudio::readOfferedRates (enumFormatWithRates (SPA_CHOICE_Enum, { 48000, 44100, 48000 }));

    ASSERT_TRUE (offer.has_value());
    EXPECT_EQ (offer->rates, (std::vector<int> { 44100, 48000 }));
}

TEST_F (AnEnumFormat, OffersOneFixedRate)
{
    const auto offer = linuxaudio::readOfferedRates (enumFormatWithRates (SPA_CHOICE_None, { 96000 }));

    ASSERT_TRUE (offer.has_value());
    EXPECT_EQ (offer->rates, std::vector<int> { 96000 });
    // A pod of props is no format, so looking for a rate in it must give no value.
    EXPECT_FALSE (linuxaudio::readFormatRate (*linuxaudio::buildMute (builder, false)).has_value());
}

} // namespace
