/*
 * Runs posted items one after another: a worker thread waits out an item's pause, then hands its
 * work to the JUCE message loop. One mutex guards the queue and the stop flag, while a shared
 * atomic flag travels with work already handed over. Pauses add up, so items of 2 and 3 seconds
 * posted together fall due after about 2 and 5.
 */
#include "platform/DelayedWork.h"

#include <juce_events/juce_events.h>

namespace platform
{
// The thread is the last member declared, so all that run() touches is built before it starts.
DelayedWork::DelayedWork (Machine& machineToUse) :
    machine (machineToUse),
    thread ([this]
            { run(); })
{
}

DelayedWork::~DelayedWork()
{
    stop();
}

void DelayedWork::post (unsigned int seconds, std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (stopping)
            return;

        pending.push_back ({ seconds, std::move (work) });
    }

    itemsWaiting.notify_one();
}

void DelayedWork::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        pending.clear();
    }

    *live = false;
    itemsWaiting.notify_one();

    if (thread.joinable())
        thread.join();
}

void DelayedWork::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        itemsWaiting.wait (guard, [this]
                           { return stopping || ! pending.empty(); });

        if (stopping)
            return;

        auto item = std::move (pending.front());
        pending.pop_front();

        // Unlocked during the pause so that post() and stop() can take the lock meanwhile.
        guard.unlock();
        machine.pause (item.seconds);

        // Work that comes off the loop after a stop is dropped there.
        juce::MessageManager::callAsync ([stillLive = live, work = std::move (item.work)]
                                         {
                                             if (*stillLive)
                                                 work(); });
        guard.lock();
    }
}
} // namespace platform
