#pragma once

#include <chrono>

/** How long after the interface arrives a volume change made by another program is taken for that
    program restoring volumes it saved for the card (the desktop's sound server and ALSA's state
    restore both write at a card's arrival, at a moment of their own), and so answered by pushing
    the stored state again instead of followed. The panel's arrival and the command line's apply
    share this one rule. The desktop's sound server restores as the card appears, within a few
    hundred milliseconds of the panel's own push; a user's change soon after a plug-in is rarer
    than that, and a longer time would take it back as well. */
inline constexpr std::chrono::milliseconds arrivalRestoreWindow { 1500 };
