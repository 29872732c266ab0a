#pragma once

#include "platform/CoreAudio.h"

#include <mutex>
#include <thread>
#include <vector>

/** A property listener that records what it is told and on which thread, and reads the first
    notified property back through the layer as it is called. */
class ListenerRecorder final
{
public:
    struct Call
    {
        std::thread::id thread;
        std::vector<AudioObjectPropertyAddress> addresses;
        OSStatus readBackStatus;
    };

    OSStatus listenTo (AudioObjectID object);
    std::vector<Call> getCalls() const;
    size_t countCalls() const;

private:
    static OSStatus record (AudioObjectID object, UInt32 count, const AudioObjectPropertyAddress* addresses, void* recorder);

    mutable std::mutex lock;
    std::vector<Call> calls;
};
