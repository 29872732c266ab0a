#pragma once

#include "machines/linux/CardMixer.h"
#include "machines/linux/WakeSignal.h"

#include <thread>

namespace platform
{
/** A thread that waits on the poll descriptors of the cards' mixers and hands their events in,
    so that changes other programs make are found as they happen. */
class MixerWatch final
{
public:
    MixerWatch();
    ~MixerWatch();

    MixerWatch (const MixerWatch&) = delete;
    MixerWatch& operator= (const MixerWatch&) = delete;

    /** The mixers to watch from now on, in place of the ones before. */
    void watch (std::vector<std::shared_ptr<CardMixer>> mixersToWatch);

private:
    void run();

    std::mutex lock;
    std::vector<std::shared_ptr<CardMixer>> mixers;
    bool stopping = false;

    WakeSignal wake;
    std::thread thread;
};
} // namespace platform
