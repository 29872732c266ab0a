/*
 * Registers one static callback for every property of an object and passes the recorder's own
 * address along, so the callback can find its way back to the instance. The recorder must
 * therefore outlive the notifications. Calls may come on any thread, so the list is read and
 * written under the lock.
 */
#include "ListenerRecorder.h"

OSStatus ListenerRecorder::listenTo (AudioObjectID object)
{
    const AudioObjectPropertyAddress everything { kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementWildcard };
    return AudioObjectAddPropertyListener (object, &everything, &ListenerRecorder::record, this);
}

std::vector<ListenerRecorder::Call> ListenerRecorder::getCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls;
}

size_t ListenerRecorder::countCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls.size();
}

OSStatus ListenerRecorder::record (AudioObjectID object, UInt32 count, const AudioObjectPropertyAddress* addresses, void* recorder)
{
    // The read goes through the platform before the lock is taken, so nobody waits for the list
    // meanwhile.
    UInt32 size = 0;
    const auto readBackStatus = AudioObjectGetPropertyDataSize (object, addresses, 0, nullptr, &size);

    auto& self = *static_cast<ListenerRecorder*> (recorder);
    const std::lock_guard<std::mutex> guard (self.lock);
    self.calls.push_back ({ std::this_thread::get_id(), { addresses, addresses + count }, readBackStatus });
    return 0;
}
