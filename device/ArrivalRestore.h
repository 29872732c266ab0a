#pragma once

#include <chrono>

/** How long after the interface arrives a volume change made by another program is taken for that
    program restoring volumes it saved for the card (the desktop's sound server and ALSA's state
    restore both write at a card's arrival, at a moment of their own), and so answered by pushing
    the stored state again instead of followed. The panel's arrival and the command line's apply
    share this one rule. */
inline constexpr std::chrono::milliseconds arrivalRestoreWindow { 5000 };
