#pragma once

#include <optional>

/** The 50th and 99th percentiles of a series of latencies, in ms. */
struct LatencyPercentiles
{
    double p50Ms = 0.0, p99Ms = 0.0;
};

/** Fader moves on the Linux machine over the rig's ALSA card, and the reference from the same run. */
struct RigWriteLatency
{
    LatencyPercentiles panel;     ///< fader → channel 8's new value seen by another client of the card
    LatencyPercentiles atMachine; ///< fader → channel 8's write arriving at the machine
    LatencyPercentiles reference; ///< another client's write of channel 8 → the value seen
};

/** The panel in this process on the Linux machine, which the rig (in use in this process) gives
    its cards; this many moves of each kind. Nothing if the panel did not bind the Pelvano. */
std::optional<RigWriteLatency> measureRigWriteLatency (int moves);
