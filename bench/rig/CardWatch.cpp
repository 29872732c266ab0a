/*
 * Follows a card's volume as an outside client sees it. The constructor opens a control handle,
 * subscribes, takes the starting value and only then starts the thread, so a failure on the way
 * leaves no thread and isWatching() false. The thread sleeps in poll() until the card has events
 * or the destructor raises the stop signal.
 */
#include "rig/CardWatch.h"

#include <juce_core/juce_core.h>

#include <poll.h>
#include <vector>

snd_ctl_elem_value_t* makePlaybackVolumeValue()
{
    snd_ctl_elem_value_t* value = nullptr;

    if (snd_ctl_elem_value_malloc (&value) < 0)
        return nullptr;

    snd_ctl_elem_value_set_interface (value, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_value_set_name (value, "PCM Playback Volume");
    return value;
}

CardWatch::CardWatch (const std::string& controlName) :
    volume (makePlaybackVolumeValue())
{
    if (volume == nullptr || snd_ctl_open (&control, controlName.c_str(), SND_CTL_NONBLOCK) < 0)
        return;

    // Subscribes before the first read, so a change made between the two still raises an event.
    if (snd_ctl_subscribe_events (control, 1) < 0 || snd_ctl_elem_read (control, volume) < 0)
        return;

    lastValue = snd_ctl_elem_value_get_integer (volume, eighthChannel);
    thread = std::thread ([this]
                          { run(); });
}

CardWatch::~CardWatch()
{
    // The thread polls without a timeout, so it must be woken before the join, and the handle
    // closed only after it.
    stopSignal.raise();

    if (thread.joinable())
        thread.join();

    if (control != nullptr)
        snd_ctl_close (control);

    if (volume != nullptr)
        snd_ctl_elem_value_free (volume);
}

void CardWatch::run()
{
    const auto count = snd_ctl_poll_descriptors_count (control);
    // One place more than the card needs, the last, for the stop signal.
    std::vector<pollfd> descriptors ((size_t) std::max (count, 0) + 1);
    snd_ctl_poll_descriptors (control, descriptors.data(), (unsigned int) count);
    descriptors.back() = { stopSignal.getDescriptor(), POLLIN, 0 };

    snd_ctl_event_t* event = nullptr;
    snd_ctl_event_alloca (&event);

    for (;;)
    {
        if (::poll (descriptors.data(), (nfds_t) descriptors.size(), -1) < 0 && errno != EINTR)
            return;

        if (descriptors.back().revents != 0)
            return;

        auto eventsRead = 0;

        // Empties the queue before one read of the value, so several quick writes may count as a
        // single change.
        while (snd_ctl_read (control, event) > 0)
            ++eventsRead;

        if (eventsRead > 0)
            readEighthChannel();
    }
}

void CardWatch::readEighthChannel()
{
    if (snd_ctl_elem_read (control, volume) < 0)
        return;

    const auto value = snd_ctl_elem_value_get_integer (volume, eighthChannel);

    // Events for other controls or channels end here, with the count and time untouched.
    if (value == lastValue)
        return;

    // The count last: whoever sees it go up sees the value and its time.
    lastChangeMs = juce::Time::getMillisecondCounterHiRes();
    lastValue = value;
    ++changes;
}
