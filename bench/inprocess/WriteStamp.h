#pragma once

#include "support/ForwardingMachine.h"

#include <atomic>

/** Stands between the platform layer and a machine, and notes when the eighth output channel's
    volume write reaches it; everything else passes straight through. */
class WriteStamp final : public ForwardingMachine
{
public:
    using ForwardingMachine::ForwardingMachine;

    /** How many eighth-channel writes arrived, and when the last one did (high-resolution ms). */
    int getEighthChannelWrites() const noexcept { return eighthChannelWrites; }
    double getLastEighthChannelWriteMs() const noexcept { return lastEighthChannelWriteMs; }

    platform::Status setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value) override;

private:
    std::atomic<int> eighthChannelWrites { 0 };
    std::atomic<double> lastEighthChannelWriteMs { 0.0 };
};
