#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
/** Who an ALSA card is: what the machine shows of it and what finds its other parts (its sysfs
    node, its mixer, the sound server's node on it). */
struct AlsaCardIdentity
{
    /** Stable from one run to the next: the card's place in sysfs where it has one, else the name
        of its control device. */
    std::string uid;

    /** The control device it was opened by, as ALSA names it ("hw:CARD=Pelvano", or a name from
        the ALSA configuration). */
    std::string controlName;

    /** The card info's fields; the index is -1 for a card that the kernel does not know. */
    std::string id, driver, name, longName;
    int index = -1;
};

/** A card as the machine lists it. */
struct AlsaCard
{
    AlsaCardIdentity identity;

    /** The USB device's manufacturer for a card on USB, else empty. */
    std::string manufacturer;

    /** Channels of each capture and each playback PCM device. */
    std::vector<std::uint32_t> inputStreams, outputStreams;

    /** The card's PCM device numbers for each direction, where the kernel runs its streams. */
    std::vector<int> captureDevices, playbackDevices;
};
} // namespace platform
