#pragma once

#include "machines/linux/AlsaCard.h"
#include "machines/linux/pipewire/ChannelLayout.h"

namespace platform
{
/** The card as the sound server's card matching knows it. */
linuxaudio::AlsaCard asAlsaCard (const AlsaCardIdentity& card);

/** A USB card's surround PCM reroutes its channels as ALSA's card file says; other cards' do not. */
const linuxaudio::SurroundRoute& surroundRouteOf (const linuxaudio::NodeProperties& node);

/** The route ALSA's USB-audio card file (cards/USB-Audio.conf of ALSA's data folder) gives the
    `surround71` PCM of a USB card: which card channel each of its channels plays on. Empty when
    the file or its table cannot be read. Read once per run. */
const linuxaudio::SurroundRoute& usbSurround71Route();

/** The same route read from a card file of this path. */
linuxaudio::SurroundRoute readSurround71Route (const std::string& cardFile);
} // namespace platform
