/*
 * Translates between PipeWire's pods and plain C++ values. The readers look a key up in an object,
 * check its type and copy what they find, so nothing they return points into the pod. The builders
 * go the other way and write a Props object of a single key into memory the caller's builder
 * supplies, where the returned pod stays.
 */
#include "machines/linux/pipewire/PodValues.h"

#include <spa/param/audio/format.h>
#include <spa/param/props.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>

#include <algorithm>

namespace linuxaudio
{
namespace
{
const spa_pod* findValue (const spa_pod& object, std::uint32_t key)
{
    if (! spa_pod_is_object (&object))
        return nullptr;

    const auto* prop = spa_pod_object_find_prop ((const spa_pod_object*) &object, nullptr, key);
    return prop == nullptr ? nullptr : &prop->value;
}

std::vector<int> intsOf (const spa_pod& first, std::uint32_t count)
{
    // The values lie one after another from the first one's body on; the caller must have checked
    // that they are Int.
    const auto* values = (const std::int32_t*) SPA_POD_BODY_CONST (&first);
    return std::vector<int> (values, values + count);
}
} // namespace

bool RateOffer::accepts (int rate) const
{
    if (! rates.empty())
        return std::find (rates.begin(), rates.end(), rate) != rates.end();

    return minimum <= rate && rate <= maximum;
}

VolumeProps readVolumeProps (const spa_pod& props)
{
    VolumeProps volume;

    if (const auto* volumes = findValue (props, SPA_PROP_channelVolumes))
    {
        // Room for the most channels SPA knows, then cut to the number copied: a stereo sink
        // leaves 2 amplitudes, a value that is not a float array an empty list.
        std::vector<float> amplitudes (SPA_AUDIO_MAX_CHANNELS);
        amplitudes.resize (spa_pod_copy_array (volumes, SPA_TYPE_Float, amplitudes.data(), (std::uint32_t) amplitudes.size()));
        volume.channelVolumes = std::move (amplitudes);
    }

    bool muted = false;

    if (const auto* mute = findValue (props, SPA_PROP_mute); mute != nullptr && spa_pod_get_bool (mute, &muted) == 0)
        volume.mute = muted;

    return volume;
}

std::optional<int> readFormatRate (const spa_pod& format)
{
    std::int32_t rate = 0;
    const auto* value = findValue (format, SPA_FORMAT_AUDIO_rate);

    if (value == nullptr || spa_pod_get_int (value, &rate) != 0)
        return std::nullopt;

    return rate;
}

std::optional<RateOffer> readOfferedRates (const spa_pod& format)
{
    const auto* value = findValue (format, SPA_FORMAT_AUDIO_rate);

    if (value == nullptr)
        return std::nullopt;

    std::uint32_t count = 0, choice = 0;
    const auto* first = spa_pod_get_values (value, &count, &choice);

    if (count == 0 || SPA_POD_TYPE (first) != SPA_TYPE_Int)
        return std::nullopt;

    const auto values = intsOf (*first, count);
    RateOffer offer;

    // A choice starts with its default. A range of 48000, 44100, 192000 therefore gives 44100 to
    // 192000, and an enumeration of 48000, 44100, 48000 gives 44100 and 48000, as its alternatives
    // repeat the default. A plain integer becomes a list of one.
    if ((choice == SPA_CHOICE_Range || choice == SPA_CHOICE_Step) && values.size() >= 3)
    {
        offer.minimum = values[1];
        offer.maximum = values[2];
    }
    else if (choice == SPA_CHOICE_Enum)
        offer.rates.assign (values.size() > 1 ? values.begin() + 1 : values.begin(), values.end());
    else
        offer.rates = { values.front() };

    return offer;
}

spa_pod* buildChannelVolumes (spa_pod_builder& builder, const std::vector<float>& amplitudes)
{
    spa_pod_frame frame;
    spa_pod_builder_push_object (&builder, &frame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
    spa_pod_builder_prop (&builder, SPA_PROP_channelVolumes, 0);
    spa_pod_builder_array (&builder, sizeof (float), SPA_TYPE_Float, (std::uint32_t) amplitudes.size(), amplitudes.data());
    return (spa_pod*) spa_pod_builder_pop (&builder, &frame);
}

spa_pod* buildMute (spa_pod_builder& builder, bool muted)
{
    // Naming only the mute leaves the node's channel volumes as they are.
    spa_pod_frame frame;
    spa_pod_builder_push_object (&builder, &frame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
    spa_pod_builder_prop (&builder, SPA_PROP_mute, 0);
    spa_pod_builder_bool (&builder, muted);
    return (spa_pod*) spa_pod_builder_pop (&builder, &frame);
}
} // namespace linuxaudio
