#pragma once

#include "platform/Machine.h"

namespace platform
{
/** What the platform stands on before a machine is chosen: no audio hardware running, nothing
    on the USB bus, no power messages. Every audio call fails as it does while the audio system
    is not running, so nothing can be bound by accident; asked why, it says just that.
*/
class AbsentMachine final : public Machine
{
public:
    void addObserver (Observer&) override {}
    void removeObserver (Observer&) override {}
    Status getAudioProperty (ObjectId, const PropertyAddress&, PropertyValue&) override;
    Status setAudioProperty (ObjectId, const PropertyAddress&, const PropertyValue&) override;
    Status watchAudioObject (ObjectId) override;
    Status getOutputLevels (ObjectId, std::vector<std::int8_t>&) override;
    std::vector<UsbDevice> getUsbDevices() override { return {}; }
    PowerClient registerPowerClient() override { return 0; }
    void deregisterPowerClient (PowerClient) override {}
    void allowPowerChange (PowerClient, std::intptr_t) override {}
    void pause (unsigned int seconds) override;
};
} // namespace platform
