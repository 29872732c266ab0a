#pragma once

#include "support/ForwardingMachine.h"

#include <mutex>
#include <vector>

/** Fails every volume read of the chosen output channels, as an interface that stops answering
    for a moment does. */
class FailingVolumeReads final : public ForwardingMachine
{
public:
    using ForwardingMachine::ForwardingMachine;

    /** Channels 1 to 8; empty reads them all again. */
    void failReadsOf (std::vector<std::uint32_t> channels);

    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override;

private:
    std::mutex lock;
    std::vector<std::uint32_t> failing;
};
