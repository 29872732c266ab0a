#pragma once

#include "platform/CFObject.h"

#include <functional>

/*  Run loops. The main run loop is JUCE's message loop; any other thread's run loop is never run
    here, so work for it stays undone, as it would on a thread that never runs its loop.
*/

struct OpaqueCFRunLoop final : platform::CFObject
{
    // A loop lives as long as its thread: a stray release must never free it.
    explicit OpaqueCFRunLoop (bool isMainToUse) :
        isMain (isMainToUse) { references = 1 << 30; }

    const bool isMain;
};

/** A notification object's way onto a run loop: work is performed only once the source has been
    added to a loop that runs. */
struct OpaqueCFRunLoopSource final : platform::CFObject
{
    void addTo (const OpaqueCFRunLoop& loop);

    /** Performs the work later on the loop the source was added to (if it runs at all). */
    void perform (std::function<void()> work) const;

private:
    std::atomic<bool> onMainLoop { false };
};
