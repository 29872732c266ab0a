/*
 * Runs a LinuxMachine inside the test process on the rig and gives tests short ways to read and
 * write its audio properties. SetUp prepares the surroundings but makes no machine, so a test
 * calls startMachine before it lists, reads or writes anything. The recorder observes the machine
 * from then until stopMachine. Reads and writes go through the machine, while waitForAmixerDb
 * looks at the card from the outside to see what arrived there.
 */
#include "LinuxRigTest.h"

#include "FixedEnvironment.h"
#include "WindowProbe.h"
#include "platform/CoreAudio.h"
#include "support/RemoveFolder.h"

#include <cmath>
#include <cstdlib>

// The alsa member takes its folder from root, which works because root is declared before it in
// the class.
LinuxRigTest::LinuxRigTest (AlsaRig::PelvanoLayout layout) :
    root (juce::File::createTempFile ("pelvano-linux-rig")),
    alsa (root.getChildFile ("alsa"), layout)
{
}

LinuxRigTest::~LinuxRigTest()
{
    // The machine goes before the folder, so that it does not run on while the rig's files are
    // removed.
    stopMachine();
    removeFolder (root);
}

void LinuxRigTest::SetUp()
{
    ASSERT_TRUE (UsbTestbed::isInMockEnvironment()) << "the test must run under umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0)";

    alsa.useInThisProcess();
    // The link belongs to the process and outlasts a test, so each SetUp points it away from a bus
    // that an earlier test may have brought.
    fixedenvironment::pointSystemBusAt (root.getChildFile ("no-system-bus"));
    usb.plugPelvano (AlsaRig::pelvanoCardIndex);
}

platform::LinuxMachine& LinuxRigTest::startMachine (std::unique_ptr<platform::AudioGraph> graph)
{
    machine = std::make_shared<platform::LinuxMachine> (std::move (graph));
    machine->addObserver (recorder);
    return *machine;
}

platform::LinuxMachine& LinuxRigTest::startMachine (platform::LinuxMachine::GraphConnection connectGraph)
{
    machine = std::make_shared<platform::LinuxMachine> (std::move (connectGraph));
    machine->addObserver (recorder);
    return *machine;
}

void LinuxRigTest::stopMachine()
{
    if (machine == nullptr)
        return;

    // reset drops only this fixture's share of the machine. Taking the recorder off first means
    // that a machine held elsewhere does not report to a recorder that is gone.
    machine->removeObserver (recorder);
    machine.reset();
}

std::vector<platform::ObjectId> LinuxRigTest::listDevices()
{
    platform::PropertyValue value;

    // A status of 0 is success; only then is the value taken out as an object list.
    if (read (kAudioObjectSystemObject, kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value) != 0)
        return {};

    return std::get<platform::ObjectList> (value).ids;
}

platform::ObjectId LinuxRigTest::findDevice (const std::string& name)
{
    for (const auto device : listDevices())
    {
        platform::PropertyValue value;

        // A device whose name cannot be read is passed over, and the first of several with the
        // same name is returned.
        if (read (device, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value) == 0 && std::get<std::string> (value) == name)
            return device;
    }

    return 0;
}

platform::Status LinuxRigTest::read (platform::ObjectId object, std::uint32_t selector, std::uint32_t scope, std::uint32_t element, platform::PropertyValue& value)
{
    return machine->getAudioProperty (object, { selector, scope, element }, value);
}

platform::Status LinuxRigTest::write (platform::ObjectId object, std::uint32_t selector, std::uint32_t scope, std::uint32_t element, const platform::PropertyValue& value)
{
    return machine->setAudioProperty (object, { selector, scope, element }, value);
}

float LinuxRigTest::readDecibels (platform::ObjectId object, std::uint32_t channel)
{
    platform::PropertyValue value;
    // NaN equals nothing, itself included, so a failed read cannot pass a comparison with an
    // expected volume.
    return read (object, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel, value) == 0 ? std::get<float> (value) : NAN;
}

float LinuxRigTest::readScalar (platform::ObjectId object, std::uint32_t channel)
{
    platform::PropertyValue value;
    return read (object, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, channel, value) == 0 ? std::get<float> (value) : NAN;
}

platform::Status LinuxRigTest::writeDecibels (platform::ObjectId object, std::uint32_t channel, float decibels)
{
    return write (object, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel, decibels);
}

bool LinuxRigTest::waitForAmixerDb (std::uint32_t channel, float decibels)
{
    // Channels count from 1 here and from 0 in readDb, so channel 3 reads index 2. The comparison
    // is exact, and a reading that failed equals no volume, so the wait goes on.
    return WindowProbe::waitFor ([&]
                                 { return alsa.readDb ("pelvano", (int) channel - 1) == decibels; },
                                 timeoutMs);
}
