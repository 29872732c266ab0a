#pragma once

#include "machines/linux/pipewire/ChannelLayout.h"

namespace platform
{
/** The route ALSA's USB-audio card file (cards/USB-Audio.conf of ALSA's data folder) gives the
    `surround71` PCM of a USB card: which card channel each of its channels plays on. Empty when
    the file or its table cannot be read. Read once per run. */
const linuxaudio::SurroundRoute& usbSurround71Route();

/** The same route read from a card file of this path. */
linuxaudio::SurroundRoute readSurround71Route (const std::string& cardFile);
} // namespace platform
