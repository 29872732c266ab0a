#pragma once

#include <chrono>
#include <functional>

/** How long after the interface arrives a volume change made by another program is taken for that
    program restoring volumes it saved for the card (the desktop's sound server and ALSA's state
    restore both write at a card's arrival, at a moment of their own), and so answered by pushing
    the stored state again instead of followed. The desktop's sound server restores as it makes
    the card's device and node, within a few hundred milliseconds of that; a user's change soon
    after a plug-in is rarer than that, and a longer time would take it back as well. */
inline constexpr std::chrono::milliseconds arrivalRestoreWindow { 1500 };

/** The longest the sound server may take to make the card's node after the arrival (at a login
    it starts after the card is there); meanwhile every change counts as its restore. */
inline constexpr std::chrono::milliseconds longestWaitForTheSoundServer { 15000 };

/** What the machine tells now of the bound interface: a restore by another program is still to come. */
bool isRestorePending();

/** When a change of the interface's volumes counts as another program's restore, the one rule of
    the panel's arrival and the command line's apply: from the arrival for arrivalRestoreWindow,
    while the machine tells that a restore is still to come (the sound server has not yet made
    the card's node) up to longestWaitForTheSoundServer, and again for arrivalRestoreWindow from
    the moment it no longer does. */
class ArrivalRestore final
{
public:
    using Clock = std::chrono::steady_clock;

    /** The interface arrived and the stored state was pushed. */
    void arrived (Clock::time_point now);

    /** What the machine tells now of a restore still to come (see kQuorDevicePropertyRestorePending),
        asked only while it matters, so that later changes cost no question to the machine. */
    void observe (const std::function<bool()>& restorePending, Clock::time_point now);

    /** Whether a change seen now is another program's restore, to be answered by a push. */
    bool countsAsRestore (Clock::time_point now) const;

private:
    bool isWaitingForTheSoundServer (Clock::time_point now) const;

    Clock::time_point arrivedAt {}, windowStart {};
    bool pending = false;
};
