/*
 * Puts its own static function and `this` into the shared descriptor `mydeviceStruct`, so that
 * events sent through it come back to this object, and empties the descriptor again on
 * destruction. One mutex guards both the handler and the event list, so a test can poll while
 * another thread sends.
 */
#include "RecordingEventReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>

RecordingEventReceiver::RecordingEventReceiver()
{
    mydeviceStruct = { this, pelvanoVendorId, pelvanoProductId, "Pelvano", "Pelvano", "Quor Sound Systems", &RecordingEventReceiver::receive };
}

RecordingEventReceiver::~RecordingEventReceiver()
{
    mydeviceStruct = {};
}

void RecordingEventReceiver::setHandler (std::function<void (Quor_CallbackEvent)> handlerToUse)
{
    const std::lock_guard<std::mutex> guard (lock);
    handler = std::move (handlerToUse);
}

std::vector<Quor_CallbackEvent> RecordingEventReceiver::getEvents() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return events;
}

int RecordingEventReceiver::count (Quor_CallbackEvent event) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count (events.begin(), events.end(), event);
}

void RecordingEventReceiver::receive (void* context, void* data, Quor_CallbackEvent event)
{
    auto& receiver = *static_cast<RecordingEventReceiver*> (context);
    EXPECT_EQ (data, nullptr);

    std::function<void (Quor_CallbackEvent)> handler;

    {
        const std::lock_guard<std::mutex> guard (receiver.lock);
        // Copied under the lock but called after its release, so a handler may itself call count()
        // or getEvents() without deadlocking.
        handler = receiver.handler;
    }

    if (handler != nullptr)
        handler (event);

    const std::lock_guard<std::mutex> guard (receiver.lock);
    receiver.events.push_back (event);
}
