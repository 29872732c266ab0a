// The platform layer's property calls with any object, address and buffer size, over a simulated
// machine with the Pelvano and a built-in device: a call may fail, but never writes outside the
// caller's buffer or reads outside the caller's data.
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulated/SimulatedMachine.h"
#include "platform/CoreAudio.h"
#include "platform/MachineSelection.h"
#include "platform/PropertyData.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace
{
// pickOrAny draws from these tables about half the time, so inputs get past the selector lookup
// and into the code behind it, which random 32-bit values would seldom reach.
const UInt32 selectors[] = { kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyName, kAudioObjectPropertyManufacturer,
                             kAudioHardwarePropertyDevices, kAudioDevicePropertyDeviceUID, kAudioDevicePropertyStreamConfiguration,
                             kAudioDevicePropertyNominalSampleRate, kAudioStreamPropertyPhysicalFormat, kAudioDevicePropertyVolumeScalar,
                             kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyMute, kAudioDevicePropertyPlayThru,
                             kAudioDevicePropertyDataSource };
const UInt32 scopes[] = { kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyScopeInput, kAudioObjectPropertyScopeOutput,
                          kAudioObjectPropertyScopeWildcard };

struct SimulatedSetup
{
    SimulatedSetup()
    {
        auto machine = std::make_shared<platform::SimulatedMachine> (platform::SimulatedMachine::Options { false, 100 });
        objects.push_back (machine->addAudioDevice (platform::builtInAudioDevice()));
        objects.push_back (machine->addAudioDevice (platform::pelvanoAudioDevice()));
        objects.push_back (kAudioObjectSystemObject);
        // 0 is the unknown object, which stands for no object at all.
        objects.push_back (0);
        // The property calls take no machine argument, so the machine must be set before the first
        // of them.
        platform::setMachine (machine);
    }

    std::vector<AudioObjectID> objects;
};

// Spends one bool on the choice, then takes a table entry or a raw value of the type's full range.
template <typename Value, size_t count>
Value pickOrAny (FuzzedDataProvider& input, const Value (&known)[count])
{
    return input.ConsumeBool() ? input.PickValueInArray (known) : input.ConsumeIntegral<Value>();
}

/** Whether a read hands over a CFString the caller owns: the settable text properties, and the
    system object's read-only texts, which have no type to set. */
bool carriesString (AudioObjectPropertySelector selector)
{
    if (selector == kQuorHardwarePropertyAbsenceReason || selector == kQuorHardwarePropertyFindings || selector == kQuorHardwarePropertyVersions)
        return true;

    const auto type = platform::valueOfTypeFor (selector);
    return type.has_value() && std::holds_alternative<std::string> (*type);
}

void getData (AudioObjectID object, const AudioObjectPropertyAddress& address, FuzzedDataProvider& input)
{
    // In and out: the call gets the buffer's capacity here and leaves the size of the data. The
    // buffer has just that many bytes, so a memory checker sees a write past the stated capacity.
    auto size = input.ConsumeIntegralInRange<UInt32> (0, 4096);
    std::vector<std::uint8_t> buffer (size);
    const auto status = AudioObjectGetPropertyData (object, &address, 0, nullptr, &size, buffer.data());

    if (status == kAudioHardwareNoError && size > buffer.size())
        __builtin_trap();

    // The string's reference now belongs to this caller, and without the release the loop would
    // leak one per read. The copy relies on success meaning that a whole pointer was written: with
    // a capacity of 4, say, a 64-bit call has to fail.
    if (status == kAudioHardwareNoError && carriesString (address.mSelector))
    {
        CFStringRef text = nullptr;
        std::memcpy (&text, buffer.data(), sizeof (text));
        CFRelease (text);
    }
}

void setData (AudioObjectID object, const AudioObjectPropertyAddress& address, FuzzedDataProvider& input)
{
    // ConsumeBytes gives fewer bytes than asked for when the input runs out, so the size passed on
    // is the vector's own, not the one drawn.
    const auto data = input.ConsumeBytes<std::uint8_t> (input.ConsumeIntegralInRange<size_t> (0, 256));
    AudioObjectSetPropertyData (object, &address, 0, nullptr, (UInt32) data.size(), data.empty() ? nullptr : data.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Built at the first input and kept for the process, so what a set changes in the machine can
    // still be there for later inputs.
    static const SimulatedSetup setup;
    FuzzedDataProvider input (data, size);

    // Ends because each pass takes at least the byte of its first ConsumeBool. If the input runs
    // dry before the switch, the draws left give their lowest value and the pass ends as a size
    // query.
    while (input.remaining_bytes() > 0)
    {
        const auto object = input.ConsumeBool() ? setup.objects[input.ConsumeIntegralInRange<size_t> (0, setup.objects.size() - 1)] : input.ConsumeIntegral<AudioObjectID>();
        // Braces evaluate from left to right, so an input yields the same address with any
        // compiler; function arguments have no such order.
        const AudioObjectPropertyAddress address { pickOrAny (input, selectors), pickOrAny (input, scopes),
                                                   input.ConsumeBool() ? input.ConsumeIntegralInRange<UInt32> (0, 9) : input.ConsumeIntegral<UInt32>() };

        switch (input.ConsumeIntegralInRange (0, 2))
        {
            case 0:
            {
                UInt32 needed = 0;
                AudioObjectGetPropertyDataSize (object, &address, 0, nullptr, &needed);
                break;
            }
            case 1:
                getData (object, address, input);
                break;
            default:
                setData (object, address, input);
                break;
        }
    }

    return 0;
}
