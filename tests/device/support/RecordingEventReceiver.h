#pragma once

#include "device/DeviceDescriptor.h"

#include <functional>
#include <mutex>
#include <vector>

/** Stands in for the panel's event function: fills the descriptor with the Pelvano's identity and
    records every event it is sent, from any thread. */
class RecordingEventReceiver final
{
public:
    RecordingEventReceiver();
    ~RecordingEventReceiver();

    /** Runs on the sending thread before the event is recorded, as the panel's handler would. */
    void setHandler (std::function<void (Quor_CallbackEvent)> handlerToUse);

    std::vector<Quor_CallbackEvent> getEvents() const;
    int count (Quor_CallbackEvent event) const;

private:
    static void receive (void* context, void* data, Quor_CallbackEvent event);

    mutable std::mutex lock;
    std::vector<Quor_CallbackEvent> events;
    std::function<void (Quor_CallbackEvent)> handler;
};
