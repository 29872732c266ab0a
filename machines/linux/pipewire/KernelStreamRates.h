#pragma once

#include "machines/linux/pipewire/PodValues.h"

#include <optional>
#include <string>

namespace linuxaudio
{
/** The playback rates a USB card has, as the kernel's USB-audio driver lists them in its stream
    file (/proc/asound/cardN/stream0): every "Rates:" line of the Playback part, a list
    ("44100, 48000, 96000") or a range ("8000 - 48000 (continuous)"). A sound server describes a
    card only as a range, which does not tell which rates inside it the card has. */
std::vector<RateOffer> playbackRatesOfStreamFile (const std::string& text);

/** The stream file's rates of this kernel card; nothing for a card without one (not USB). */
std::optional<std::vector<RateOffer>> readKernelPlaybackRates (int cardIndex);
} // namespace linuxaudio
