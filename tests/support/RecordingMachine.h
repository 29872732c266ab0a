#pragma once

#include "support/ForwardingMachine.h"

#include <map>
#include <mutex>

/** Passes every call on to another machine and counts, by selector, the property reads and
    writes that reach it through the machine interface: what the program above asked for, as
    opposed to what other programs change on the machine behind it. */
class RecordingMachine final : public ForwardingMachine
{
public:
    using ForwardingMachine::ForwardingMachine;

    /** The reads (a size query is one) and the writes of this selector so far. */
    int countReads (std::uint32_t selector);
    int countWrites (std::uint32_t selector);

    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override;
    platform::Status setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value) override;

private:
    std::mutex lock;
    std::map<std::uint32_t, int> reads, writes;
};
