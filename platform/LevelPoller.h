#pragma once

#include "platform/Machine.h"
#include "platform/PelvanoOutputs.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace platform
{
/** Keeps the output level bytes of the devices asked about up to date from a machine, on a
    thread of its own that starts with the first question. */
class LevelPoller final
{
public:
    /** Told, on the poller's thread, when a channel that read silence begins to sound: meters
        that rest while their bytes read silence start again from it. */
    struct SoundListener
    {
        virtual ~SoundListener() = default;
        virtual void outputSoundBegan() = 0;
    };

    explicit LevelPoller (Machine& machineToPoll);
    ~LevelPoller();

    /** Null when the machine has no such device or channel. */
    const std::int8_t* sourceFor (ObjectId object, std::uint32_t channel);

    /** Ends the thread; the bytes it kept fall to 0. */
    void stop();

    /** While paused the machine is not asked and the bytes read 0: nobody can see the meters. */
    void setPaused (bool shouldPause);

    void addSoundListener (SoundListener& listener);
    /** Once this has returned, the listener is never called again. */
    void removeSoundListener (SoundListener& listener);

    // As often as the meters read: a level is the peak of the last 60 ms, so no peak is missed,
    // and the thread wakes half as often as it did at 30 ms.
    static constexpr int periodMs = 60;
    static constexpr std::size_t maxChannels = pelvanoOutputChannels;

private:
    using Bytes = std::array<std::int8_t, maxChannels>;

    static Bytes& bytesOf (ObjectId object);
    /** True when a byte that read silence now reads a level. */
    static bool store (Bytes& bytes, const std::vector<std::int8_t>& levels);
    void run();
    void tellSoundBegan();

    Machine& machine;

    std::mutex lock;
    std::condition_variable wake;
    std::set<ObjectId> polled;
    bool stopping = false, paused = false;
    std::thread thread;

    // Held while listeners are told, so that a removal waits for a call in progress.
    std::mutex listenersLock;
    std::set<SoundListener*> listeners;
};
} // namespace platform
