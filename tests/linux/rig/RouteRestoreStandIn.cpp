/*
 * Plays a second writer to the card's PCM volume from its own thread. One constructor writes at
 * once and then polls for someone else's change, which it answers with one more write; the other
 * polls a callback and writes when that first returns true. The destructor sets stopping and
 * joins, so both loops test the flag each round.
 */
#include "RouteRestoreStandIn.h"

#include <chrono>
#include <cmath>

RouteRestoreStandIn::RouteRestoreStandIn (const AlsaRig& rig) :
    alsa (rig)
{
    restore();
    watcher = std::thread ([this]
                           { watch(); });
}

RouteRestoreStandIn::RouteRestoreStandIn (const AlsaRig& rig, std::function<bool()> cardNodeIsThere) :
    alsa (rig)
{
    watcher = std::thread ([this, cardNodeIsThere]
                           { waitForTheNode (cardNodeIsThere); });
}

void RouteRestoreStandIn::waitForTheNode (const std::function<bool()>& cardNodeIsThere)
{
    while (! stopping)
    {
        if (cardNodeIsThere())
        {
            restore();
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

RouteRestoreStandIn::~RouteRestoreStandIn()
{
    stopping = true;
    watcher.join();
}

bool RouteRestoreStandIn::restore()
{
    const auto done = alsa.amixer ("pelvano", { "-q", "sset", "PCM", "--", juce::String (restoredDb, 1) + "dB" }) == 0;
    restores += done ? 1 : 0;
    return done;
}

void RouteRestoreStandIn::watch()
{
    // The card holds the restored volume (to its nearest step) until the panel writes.
    const auto restored = alsa.readDb ("pelvano", 0);

    while (! stopping)
    {
        const auto now = alsa.readDb ("pelvano", 0);

        // A failed read never counts as a change; without a first reading the loop runs until
        // stopping is set.
        if (now.has_value() && restored.has_value() && std::abs (*now - *restored) > 0.01f)
        {
            restore();
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
