#pragma once

#include "machines/linux/pipewire/SoftwareVolume.h"

#include <cstdint>
#include <optional>
#include <vector>

struct spa_pod;
struct spa_pod_builder;

namespace linuxaudio
{
/** The rates one of a node's offered formats takes: a list, or a range where the list is empty. */
struct RateOffer
{
    int minimum = 0, maximum = 0;
    std::vector<int> rates;

    bool accepts (int rate) const;

    bool operator== (const RateOffer& other) const
    {
        return minimum == other.minimum && maximum == other.maximum && rates == other.rates;
    }
};

/** The software volume a Props object carries; what it leaves out stays out. */
VolumeProps readVolumeProps (const spa_pod& props);

/** The rate of a Format object, if it has one. */
std::optional<int> readFormatRate (const spa_pod& format);

/** The rates an EnumFormat object offers; nothing when it names none. */
std::optional<RateOffer> readOfferedRates (const spa_pod& format);

/** Props objects of one key each, built into the builder's buffer. */
spa_pod* buildChannelVolumes (spa_pod_builder& builder, const std::vector<float>& amplitudes);
spa_pod* buildMute (spa_pod_builder& builder, bool muted);
} // namespace linuxaudio
