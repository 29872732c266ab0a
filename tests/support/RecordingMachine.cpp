/*
 * Counts property reads and writes by selector before forwarding them, so failed calls count too.
 * One mutex guards both maps, which lets a test read the counts while other threads use the
 * machine.
 */
#include "support/RecordingMachine.h"

int RecordingMachine::countReads (std::uint32_t selector)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A selector not seen yet is inserted with a count of 0.
    return reads[selector];
}

int RecordingMachine::countWrites (std::uint32_t selector)
{
    const std::lock_guard<std::mutex> guard (lock);
    return writes[selector];
}

platform::Status RecordingMachine::getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++reads[address.selector];
    }

    // Forwarded after the lock is released, so a slow call does not hold up other threads'
    // counting.
    return ForwardingMachine::getAudioProperty (object, address, value);
}

platform::Status RecordingMachine::setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++writes[address.selector];
    }

    return ForwardingMachine::setAudioProperty (object, address, value);
}
