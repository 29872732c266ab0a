/*
 * Sets up the simulated machine that the device tests run against, and the helpers they share.
 * Calls from the code under test pass through a recording wrapper, while the helpers change the
 * simulated machine directly, as hardware or another program would. The constructor also clears
 * the two global device ids, so that no binding carries over from one test to the next.
 */
#include "DeviceTest.h"

#include "device/CFOwnership.h"
#include "platform/MachineSelection.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int livenessTimeoutMs = 10000;
constexpr std::uint32_t flushChannel = 8;
} // namespace

DeviceTest::DeviceTest() :
    machine (std::make_shared<platform::SimulatedMachine> (platform::SimulatedMachine::Options { false, 5000 })),
    calls (std::make_shared<RecordingMachine> (machine))
{
    platform::setMachine (calls);
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}

DeviceTest::~DeviceTest()
{
    // The machine is uninstalled first, and only then are power changes still under way waited
    // for.
    platform::setMachine (nullptr);
    machine->waitForPowerChanges();
}

platform::ObjectId DeviceTest::addPelvanoAudio()
{
    return machine->addAudioDevice (platform::pelvanoAudioDevice());
}

platform::ObjectId DeviceTest::addAudioDevice (const std::string& name, std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs)
{
    auto device = platform::pelvanoAudioDevice();
    device.name = name;
    device.inputStreams = std::move (inputs);
    device.outputStreams = std::move (outputs);
    return machine->addAudioDevice (device);
}

std::uint64_t DeviceTest::attachPelvanoHid()
{
    return machine->attachUsbDevice (platform::pelvanoUsbDevice());
}

void DeviceTest::bind()
{
    // The strings come from a Create function, so the caller has to release them; the owners do
    // that when bind() returns.
    const CFOwned<CFStringRef> name (CFStringCreateWithCString (kCFAllocatorDefault, mydeviceStruct.deviceName, kCFStringEncodingASCII));
    const CFOwned<CFStringRef> manufacturer (CFStringCreateWithCString (kCFAllocatorDefault, mydeviceStruct.manufacturerName, kCFStringEncodingASCII));
    CreateInputDeviceArray (name.get(), manufacturer.get(), &mydeviceStruct);
}

bool DeviceTest::waitForCount (Quor_CallbackEvent event, int count)
{
    return pumpUntil ([&]
                      { return receiver.count (event) >= count; },
                      livenessTimeoutMs);
}

int DeviceTest::countSettledPropertyChanges (platform::ObjectId object)
{
    // Listeners are called in the order they were added, so once this one has seen the flush, the
    // device's own listener (added by the binding) has handled it too.
    const AudioObjectPropertyAddress flushAddress { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, flushChannel };
    EXPECT_EQ (AudioObjectAddPropertyListener (object, &flushAddress, &DeviceTest::countFlush, &flushesSeen), 0);

    const auto before = flushesSeen.load();
    // Each flush moves the volume by 1 dB, because writing the value already set would be no
    // change.
    flushVolume -= 1.0f;
    EXPECT_EQ (machine->setOutputVolumeDb (object, flushChannel, flushVolume), 0);
    EXPECT_TRUE (pumpUntil ([&]
                            { return flushesSeen > before; },
                            livenessTimeoutMs));

    // The flush is itself a change that the device's own listener reports, hence the 1 taken off.
    // The count runs from the start of the test, so three reports including the flush give 2.
    return receiver.count (DevicePropertyChanged) - 1;
}

OSStatus DeviceTest::countFlush (AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* counter)
{
    ++*static_cast<std::atomic<int>*> (counter);
    return 0;
}

void DeviceTest::runPostedMessages()
{
    ASSERT_TRUE (runMessagesPostedSoFar (livenessTimeoutMs));
}
