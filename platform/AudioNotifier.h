#pragma once

#include "platform/CoreAudio.h"
#include "platform/Machine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
/** The audio hardware's property listeners and the thread that calls them. Changes are queued
    by whichever thread made them and delivered in order on the notifier's own thread, with no
    lock held, so a listener may call back into the hardware or wait for another thread.
*/
class AudioNotifier final
{
public:
    AudioNotifier();
    ~AudioNotifier();

    /** Adding the same listener with the same client data and address again changes nothing. */
    void addListener (AudioObjectID object, const AudioObjectPropertyAddress& address,
                      AudioObjectPropertyListenerProc proc, void* clientData);

    void post (AudioObjectID object, const std::vector<PropertyAddress>& addresses);

    /** Ends the thread once the delivery in progress is done; changes not yet delivered are
        dropped. Called on the message thread, it keeps the message loop turning meanwhile,
        because a listener may be waiting for that thread. */
    void stop();

private:
    struct Listener
    {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        AudioObjectPropertyListenerProc proc;
        void* clientData;
    };

    struct Change
    {
        AudioObjectID object;
        std::vector<PropertyAddress> addresses;
    };

    void run();
    void deliver (const Change& change, const std::vector<Listener>& listeners) const;

    std::mutex lock;
    std::condition_variable changesWaiting;
    std::deque<Change> pending;
    std::vector<Listener> listeners;
    bool stopping = false;
    std::atomic<bool> finished { false };
    std::thread thread;
};
} // namespace platform
