/*
 * Queues property changes from any thread and calls the matching listeners on one worker thread.
 * post() appends a change under the lock and wakes run(), which takes changes off the front one at
 * a time, unlocks, and hands each to deliver() with a copy of the listener list. stop() sets a
 * flag that ends the loop, and a post() after it is ignored.
 */
#include "platform/AudioNotifier.h"

#include <juce_events/juce_events.h>

namespace platform
{
namespace
{
bool fieldMatches (UInt32 wanted, UInt32 actual, UInt32 wildcard)
{
    // A wildcard counts on either side, so a change posted with a wildcard element also reaches a
    // listener for element 0.
    return wanted == wildcard || actual == wildcard || wanted == actual;
}

bool addressMatches (const AudioObjectPropertyAddress& wanted, const PropertyAddress& actual)
{
    return fieldMatches (wanted.mSelector, actual.selector, kAudioObjectPropertySelectorWildcard) && fieldMatches (wanted.mScope, actual.scope, kAudioObjectPropertyScopeWildcard) && fieldMatches (wanted.mElement, actual.element, kAudioObjectPropertyElementWildcard);
}

bool sameAddress (const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b)
{
    return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}
} // namespace

// run() may begin before this constructor returns. The thread is declared last in the class so
// that the lock, queue and flags it uses already exist.
AudioNotifier::AudioNotifier() :
    thread ([this]
            { run(); })
{
}

AudioNotifier::~AudioNotifier()
{
    stop();
}

void AudioNotifier::addListener (AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 AudioObjectPropertyListenerProc proc, void* clientData)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& listener : listeners)
        if (listener.object == object && listener.proc == proc && listener.clientData == clientData && sameAddress (listener.address, address))
            return;

    listeners.push_back ({ object, address, proc, clientData });
}

void AudioNotifier::post (AudioObjectID object, const std::vector<PropertyAddress>& addresses)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (stopping)
            return;

        pending.push_back ({ object, addresses });
    }

    changesWaiting.notify_one();
}

void AudioNotifier::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        pending.clear();
    }

    changesWaiting.notify_one();

    // A second call, such as the destructor's after an explicit stop(), finds the thread already
    // joined and returns.
    if (! thread.joinable())
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        while (! finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    thread.join();
}

void AudioNotifier::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changesWaiting.wait (guard, [this]
                             { return stopping || ! pending.empty(); });

        if (stopping)
            break;

        const auto change = std::move (pending.front());
        pending.pop_front();
        // The copy lets addListener() change the vector during a delivery; a listener added
        // meanwhile hears only changes taken from the queue later.
        const auto snapshot = listeners;

        guard.unlock();
        deliver (change, snapshot);
        guard.lock();
    }

    finished = true;
}

void AudioNotifier::deliver (const Change& change, const std::vector<Listener>& snapshot) const
{
    for (const auto& listener : snapshot)
    {
        if (listener.object != change.object)
            continue;

        std::vector<AudioObjectPropertyAddress> matching;

        for (const auto& address : change.addresses)
            if (addressMatches (listener.address, address))
                matching.push_back ({ address.selector, address.scope, address.element });

        // One call carries all matching addresses: a change of volume and mute together reaches a
        // listener with wildcard fields once, with a count of 2.
        if (! matching.empty())
            listener.proc (change.object, (UInt32) matching.size(), matching.data(), listener.clientData);
    }
}
} // namespace platform
