#pragma once

#include "machines/linux/AlsaCard.h"

#include <optional>

namespace platform
{
/** Fills in the card's capture and playback streams: one per PCM device of the kernel's card, or
    the configuration's PCM of the card's own name. A stream's channels are the most its device
    takes; for a device another program holds, those of the stream it runs. */
void readAlsaStreams (AlsaCard& card);

/** The rate of the first of the card's streams that runs, as the kernel reports it. */
std::optional<double> readRunningRate (const AlsaCard& card);
} // namespace platform
