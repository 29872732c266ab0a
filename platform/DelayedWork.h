#pragma once

#include "platform/Machine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
/** Work for the message loop that is due once the machine's clock has moved on by a number of
    seconds. The machine's pauses are waited out on this object's thread, one after another, so
    that the message loop keeps running meanwhile; once stopped, no more of the work runs.
*/
class DelayedWork final
{
public:
    explicit DelayedWork (Machine& machineToUse);
    ~DelayedWork();

    DelayedWork (const DelayedWork&) = delete;
    DelayedWork& operator= (const DelayedWork&) = delete;

    void post (unsigned int seconds, std::function<void()> work);

    /** Ends the thread once the pause in progress is over (a second at most, for the work
        this program posts); work not yet run is dropped. */
    void stop();

private:
    struct Item
    {
        unsigned int seconds;
        std::function<void()> work;
    };

    void run();

    Machine& machine;
    std::mutex lock;
    std::condition_variable itemsWaiting;
    std::deque<Item> pending;
    bool stopping = false;
    const std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>> (true);
    std::thread thread;
};
} // namespace platform
