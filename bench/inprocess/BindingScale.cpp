#include "device/AudioBinding.h"
#include "device/CFOwnership.h"
#include "device/DeviceDescriptor.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

#include <benchmark/benchmark.h>

namespace
{
/** The Pelvano last in a list of this many devices; the others are sound cards of other makers. */
std::shared_ptr<platform::SimulatedMachine> machineWithDevices (int count)
{
    auto machine = std::make_shared<platform::SimulatedMachine>();

    for (int i = 1; i < count; ++i)
    {
        auto other = platform::builtInAudioDevice();
        other.uid += std::to_string (i);
        other.name += " " + std::to_string (i);
        machine->addAudioDevice (other);
    }

    machine->addAudioDevice (platform::pelvanoAudioDevice());
    return machine;
}

CFOwned<CFStringRef> makeString (const char* text)
{
    return CFOwned<CFStringRef> (CFStringCreateWithCString (kCFAllocatorDefault, text, kCFStringEncodingASCII));
}

void bindingScale (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    platform::setMachine (machineWithDevices (count));

    const auto deviceName = makeString ("Pelvano");
    const auto manufacturerName = makeString ("Quor Sound Systems");
    DeviceDescriptor descriptor {};
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;

    // Every call after the first is a repeated binding, which keeps what the first one found.
    for (auto _ : state)
        CreateInputDeviceArray (deviceName.get(), manufacturerName.get(), &descriptor);

    if (gOutAudioObjectID == 0)
        state.SkipWithError ("the Pelvano was not bound");

    state.SetComplexityN (count);
    platform::setMachine (nullptr);
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}
} // namespace

BENCHMARK (bindingScale)->Name ("BindingScale")->RangeMultiplier (10)->Range (1, 1000)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
