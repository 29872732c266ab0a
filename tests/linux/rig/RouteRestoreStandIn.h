#pragma once

#include "AlsaRig.h"

#include <atomic>
#include <functional>
#include <thread>

/** What WirePlumber's route restore does when a card appears, which cannot run on the rig (it
    needs a kernel card for PipeWire's card profiles): it writes the volume it restores for a
    device it has never seen, 0.4³ of full scale (-23.9 dB), through the card's mixer, at a moment
    of its own. The stand-in writes it once at once, before the panel's push, and once more just
    after the panel's first write reaches the card. */
class RouteRestoreStandIn final
{
public:
    static constexpr float restoredDb = -23.9f;

    explicit RouteRestoreStandIn (const AlsaRig& alsa);

    /** The restore at the moment WirePlumber's policy-device-routes.lua really runs it: once the
        sound server has made the card's device and node (cardNodeIsThere), which at a login or
        on a slow start comes long after the card's arrival; it writes once, then. */
    RouteRestoreStandIn (const AlsaRig& alsa, std::function<bool()> cardNodeIsThere);
    ~RouteRestoreStandIn();

    RouteRestoreStandIn (const RouteRestoreStandIn&) = delete;
    RouteRestoreStandIn& operator= (const RouteRestoreStandIn&) = delete;

    /** How many restores reached the card. */
    int getRestores() const { return restores.load(); }

private:
    bool restore();
    void watch();
    void waitForTheNode (const std::function<bool()>& cardNodeIsThere);

    const AlsaRig& alsa;
    std::atomic<int> restores { 0 };
    std::atomic<bool> stopping { false };
    std::thread watcher;
};
