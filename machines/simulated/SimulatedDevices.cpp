/*
 * Builds the ready-made devices of the simulator and a machine that holds them. The builders only
 * fill in descriptions; object ids and bus ids are given when createLocalMachine() adds them to
 * the machine.
 */
#include "machines/simulated/SimulatedDevices.h"

#include "platform/PelvanoOutputs.h"

namespace platform
{
namespace
{
constexpr std::int32_t pelvanoVendorId = 0x2F1A;
constexpr std::int32_t pelvanoProductId = 0x0108;
} // namespace

SimulatedAudioDevice pelvanoAudioDevice()
{
    SimulatedAudioDevice device;
    device.uid = "QuorPelvano:2F1A:0108";
    device.name = "Pelvano";
    device.manufacturer = "Quor Sound Systems";
    device.inputStreams = { 2 };
    device.outputStreams = { pelvanoOutputChannels };
    device.nominalRate = 48000.0;
    device.acceptedRates.assign (pelvanoSampleRates.begin(), pelvanoSampleRates.end());
    // One entry for each output channel, starting at the top of the range set below.
    device.outputVolumesDb.assign (pelvanoOutputChannels, 0.0f);
    device.minimumDb = -96.0f;
    device.maximumDb = 0.0f;
    return device;
}

UsbDevice pelvanoUsbDevice()
{
    // The bus id stays unset here, as attachUsbDevice() overwrites it.
    UsbDevice device;
    device.vendorId = pelvanoVendorId;
    device.productId = pelvanoProductId;
    device.product = "Pelvano";
    return device;
}

SimulatedAudioDevice builtInAudioDevice()
{
    SimulatedAudioDevice device;
    device.uid = "BuiltInSpeakers";
    device.name = "Built-in Output";
    device.manufacturer = "Generic Audio";
    // No volumes are listed: insertDevice() fills them in at the device's maximum.
    device.outputStreams = { 2 };
    device.nominalRate = 44100.0;
    device.acceptedRates = { 44100.0, 48000.0 };
    return device;
}

std::shared_ptr<SimulatedMachine> createLocalMachine()
{
    auto machine = std::make_shared<SimulatedMachine>();
    // Object ids count up, so the device added first gets the lower one.
    machine->addAudioDevice (builtInAudioDevice());
    machine->addAudioDevice (pelvanoAudioDevice());
    machine->attachUsbDevice (pelvanoUsbDevice());
    return machine;
}
} // namespace platform
