/*
 * Runs posted functions one after another on a single thread. The lock guards the deque and the
 * closing flag, and the condition variable wakes the thread when either changes.
 */
#include "machines/linux/pipewire/NotificationQueue.h"

namespace linuxaudio
{
NotificationQueue::NotificationQueue() :
    thread ([this]
            { run(); })
{
}

NotificationQueue::~NotificationQueue()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        closing = true;
    }

    wake.notify_one();
    thread.join();
}

void NotificationQueue::post (std::function<void()> notification)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting.push_back (std::move (notification));
    }

    wake.notify_one();
}

void NotificationQueue::run()
{
    for (;;)
    {
        std::function<void()> next;

        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this]
                       { return closing || ! waiting.empty(); });

            // Checked before the deque, so closing wins over notifications that still wait.
            if (closing)
                return;

            next = std::move (waiting.front());
            waiting.pop_front();
        }

        // The guard's scope has ended here, so a notification may post another one without
        // blocking itself.
        next();
    }
}
} // namespace linuxaudio
