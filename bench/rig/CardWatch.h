#pragma once

#include "machines/linux/WakeSignal.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <string>
#include <thread>

/** Another client of an ALSA card, as a mixer program is: a control handle of its own,
    subscribed to the card's events, on a thread that reads the eighth channel of the playback
    volume at every event and notes when a new value shows. */
class CardWatch final
{
public:
    /** Watches the card of this control device name; isWatching() says whether it could. */
    explicit CardWatch (const std::string& controlName);
    ~CardWatch();

    CardWatch (const CardWatch&) = delete;
    CardWatch& operator= (const CardWatch&) = delete;

    bool isWatching() const noexcept { return thread.joinable(); }

    /** Channel 8's place among the control's values. */
    static constexpr int eighthChannel = 7;

    /** How many new values of the eighth channel were seen, the last one (in the control's
        steps) and when it was seen (high-resolution ms). */
    int getChanges() const noexcept { return changes; }
    long getLastValue() const noexcept { return lastValue; }
    double getLastChangeMs() const noexcept { return lastChangeMs; }

private:
    void run();
    void readEighthChannel();

    snd_ctl_t* control = nullptr;
    snd_ctl_elem_value_t* volume = nullptr;
    std::atomic<int> changes { 0 };
    std::atomic<long> lastValue { -1 };
    std::atomic<double> lastChangeMs { 0.0 };
    platform::WakeSignal stopSignal;
    std::thread thread;
};

/** The playback volume control's value on a card, all channels, for reading and writing. */
snd_ctl_elem_value_t* makePlaybackVolumeValue();
