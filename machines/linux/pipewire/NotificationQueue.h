#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace linuxaudio
{
/** A thread of its own that runs the notifications posted to it, in order, holding no lock while
    one runs: so a listener may take its own locks and call back into whoever posted. */
class NotificationQueue final
{
public:
    NotificationQueue();

    /** Waits for the notification that runs, if any; those still waiting are dropped. */
    ~NotificationQueue();

    void post (std::function<void()> notification);

private:
    void run();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> waiting;
    bool closing = false;
    std::thread thread;
};
} // namespace linuxaudio
