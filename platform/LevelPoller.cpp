/*
 * Polls the output levels of audio objects on a background thread and keeps them in byte arrays
 * that meters read directly. sourceFor() checks a channel, registers its object and starts the
 * thread on first use; from then on run() refreshes the registered objects and tells listeners
 * when a silent channel starts to sound. The bytes are shared without a lock, through relaxed
 * atomic accesses. One mutex guards the polling state, another the listeners.
 */
#include "platform/LevelPoller.h"

#include <map>
#include <memory>
#include <vector>

namespace platform
{
LevelPoller::LevelPoller (Machine& machineToPoll) :
    machine (machineToPoll)
{
}

LevelPoller::~LevelPoller()
{
    stop();
}

LevelPoller::Bytes& LevelPoller::bytesOf (ObjectId object)
{
    // Meters keep pointers to these bytes, so they live as long as the program, past any poller.
    static std::mutex storageLock;
    // Allocated with new and not deleted, so the bytes stay valid even during static destruction.
    static auto* storage = new std::map<ObjectId, std::unique_ptr<Bytes>>();

    const std::lock_guard<std::mutex> guard (storageLock);
    auto& bytes = (*storage)[object];

    if (bytes == nullptr)
        bytes = std::make_unique<Bytes>();

    return *bytes;
}

bool LevelPoller::store (Bytes& bytes, const std::vector<std::int8_t>& levels)
{
    auto began = false;

    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const auto level = i < levels.size() ? levels[i] : (std::int8_t) 0;
        // Only a step from silence counts: 0 to 5 begins a sound, 5 to 7 does not. The old byte
        // must be read before it is overwritten.
        began = began || (level > 0 && __atomic_load_n (&bytes[i], __ATOMIC_RELAXED) <= 0);
        __atomic_store_n (&bytes[i], level, __ATOMIC_RELAXED);
    }

    return began;
}

const std::int8_t* LevelPoller::sourceFor (ObjectId object, std::uint32_t channel)
{
    std::vector<std::int8_t> levels;

    // Channels count from 1: with two levels, channel 2 yields the byte at index 1 and channel 3
    // yields null.
    if (channel < 1 || channel > maxChannels || machine.getOutputLevels (object, levels) != 0 || channel > levels.size())
        return nullptr;

    auto& bytes = bytesOf (object);
    store (bytes, levels);

    const std::lock_guard<std::mutex> guard (lock);

    // Checked under the lock that stop() sets the flag with, so no thread can start once stop()
    // has looked for one to join.
    if (stopping)
        return nullptr;

    polled.insert (object);

    if (! thread.joinable())
        thread = std::thread ([this]
                              { run(); });

    return &bytes[channel - 1];
}

void LevelPoller::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    wake.notify_all();

    if (thread.joinable())
        thread.join();

    // With the thread joined nothing polls any more, so the zeros written here silence the meters.
    for (const auto object : polled)
        store (bytesOf (object), {});
}

void LevelPoller::setPaused (bool shouldPause)
{
    const std::lock_guard<std::mutex> guard (lock);
    paused = shouldPause;
}

void LevelPoller::addSoundListener (SoundListener& listener)
{
    const std::lock_guard<std::mutex> guard (listenersLock);
    listeners.insert (&listener);
}

void LevelPoller::removeSoundListener (SoundListener& listener)
{
    const std::lock_guard<std::mutex> guard (listenersLock);
    listeners.erase (&listener);
}

void LevelPoller::tellSoundBegan()
{
    // Held during the calls, so a listener removed from another thread gets no call afterwards; a
    // listener must not add or remove listeners from within its callback.
    const std::lock_guard<std::mutex> guard (listenersLock);

    for (auto* listener : listeners)
        listener->outputSoundBegan();
}

void LevelPoller::run()
{
    std::unique_lock<std::mutex> guard (lock);

    // A timeout returns false and leads to another round; stopping ends the wait early.
    while (! wake.wait_for (guard, std::chrono::milliseconds (periodMs), [this]
                            { return stopping; }))
    {
        // Copied so that the devices are queried without the lock.
        const auto objects = polled;
        const auto asking = ! paused;
        guard.unlock();

        // A device that is gone reads as silent.
        auto began = false;

        for (const auto object : objects)
        {
            std::vector<std::int8_t> levels;

            if (! asking || machine.getOutputLevels (object, levels) != 0)
                levels.clear();

            // store() stands first because || would otherwise skip it once a sound had begun.
            // While paused it writes zeros, so sound that is still playing counts as beginning
            // anew on resuming.
            began = store (bytesOf (object), levels) || began;
        }

        if (began)
            tellSoundBegan();

        guard.lock();
    }
}
} // namespace platform
