#pragma once

#include "machines/linux/AlsaCard.h"
#include "machines/linux/MissingPieces.h"

namespace platform
{
/** The cards behind ALSA's control devices: those the ALSA configuration defines, then the
    kernel's by their device files, so that a card defined in the configuration counts as well
    as one of the kernel's. A card reached by several names is listed once, by its kernel name
    ("hw:CARD=id") where it has one. Streams are left out: see readAlsaStreams. A card the user
    may not open is told to the missing pieces. */
std::vector<AlsaCard> findAlsaCards (MissingPieces& missing);

/** Tells the missing pieces when the user may not open the kernel's cards, from their device
    files alone (ALSA leaves such cards out without a word). */
void checkDeviceAccess (MissingPieces& missing);
} // namespace platform
