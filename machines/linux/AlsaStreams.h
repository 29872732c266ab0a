#pragma once

#include "machines/linux/AlsaCard.h"

#include <optional>
#include <string>
#include <vector>

namespace platform
{
/** Fills in the card's capture and playback streams: one per PCM device of the kernel's card, or
    the configuration's PCM of the card's own name. A stream's channels are the most its device
    takes; for a device another program holds, those of the stream it runs. */
void readAlsaStreams (AlsaCard& card);

/** The rate of the first of the card's streams that runs, as the kernel reports it. */
std::optional<double> readRunningRate (const AlsaCard& card);

/** A playback stream of the card that a process has open, as the kernel's status file of the
    stream tells it (readable for every user's processes). */
struct StreamHolder
{
    std::string stream; // "pcm0p/sub0"
    int pid = 0;
};

/** Who holds each of the card's open playback streams. */
std::vector<StreamHolder> readPlaybackHolders (const AlsaCard& card);
} // namespace platform
