#include "machines/simulator-link/RemoteMachine.h"
#include "ServedSimulator.h"
#include "machines/MachineChoice.h"
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/SimulatorSocketPath.h"
#include "platform/CoreAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Counts what a machine tells its observers. */
class Recorder final : public platform::Machine::Observer
{
public:
    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>& addresses) override
    {
        const std::lock_guard<std::mutex> guard (lock);

        for (const auto& address : addresses)
            changed.push_back (address.selector);
    }

    void usbDeviceAttached (const platform::UsbDevice&) override { ++attached; }
    void usbDeviceDetached (const platform::UsbDevice&) override { ++detached; }
    void powerMessageSent (platform::PowerMessage, std::intptr_t requestId) override
    {
        lastRequest = requestId;
        ++powerMessages;
    }

    bool sawChangeOf (std::uint32_t selector)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::find (changed.begin(), changed.end(), selector) != changed.end();
    }

    std::atomic<int> attached { 0 }, detached { 0 }, powerMessages { 0 };
    std::atomic<std::intptr_t> lastRequest { 0 };

private:
    std::mutex lock;
    std::vector<std::uint32_t> changed;
};

std::vector<platform::ObjectId> devicesOf (platform::Machine& machine)
{
    platform::PropertyValue value;
    machine.getAudioProperty (kAudioObjectSystemObject, { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, value);
    return std::get<platform::ObjectList> (value).ids;
}

class RemoteMachine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (simulator.start());
        machine = platform::RemoteMachine::connect (simulator.getSocketPath());
        ASSERT_NE (machine, nullptr);
        machine->addObserver (recorder);
    }

    void TearDown() override
    {
        if (machine != nullptr)
            machine->removeObserver (recorder);
    }

    platform::PropertyAddress volumeOf (std::uint32_t channel) const
    {
        return { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel };
    }

    ServedSimulator simulator;
    std::shared_ptr<platform::RemoteMachine> machine;
    Recorder recorder;
};

TEST_F (RemoteMachine, ReadsAndWritesTheServedInterface)
{
    const auto pelvano = simulator.pelvanoObject();
    EXPECT_EQ (devicesOf (*machine).size(), 2u);

    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (4), -12.5f), kAudioHardwareNoError);
    EXPECT_EQ (simulator.getMachine().findAudioDevice (pelvano)->outputVolumesDb[3], -12.5f);

    platform::PropertyValue name;
    EXPECT_EQ (machine->getAudioProperty (pelvano, { kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, name), kAudioHardwareNoError);
    EXPECT_EQ (std::get<std::string> (name), "Pelvano");

    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (4), std::string ("loud")), kAudioHardwareIllegalOperationError);
    EXPECT_EQ (machine->getUsbDevices().size(), 1u);
}

TEST_F (RemoteMachine, TellsItsObserversOfChangesOtherProgramsMake)
{
    simulator.getMachine().setNominalRate (simulator.pelvanoObject(), 96000.0);

    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.sawChangeOf (kAudioDevicePropertyNominalSampleRate); }));
}

TEST_F (RemoteMachine, PassesPowerMessagesOnAndTheirAllowanceBack)
{
    simulator.getMachine().sleep();

    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.powerMessages > 0; }));
    machine->allowPowerChange (recorder.lastRequest);
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.getMachine().isAsleep(); }));
    EXPECT_EQ (simulator.getMachine().getAllowedPowerChanges(), 1);
}

TEST_F (RemoteMachine, WhenTheSimulatorEndsItReportsTheInterfaceGoneAndWhenOneReturnsItReportsItBack)
{
    simulator.stop();

    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.detached == 1; }));
    EXPECT_TRUE (devicesOf (*machine).empty());
    EXPECT_EQ (machine->setAudioProperty (41, volumeOf (1), -3.0f), kAudioHardwareBadObjectError);
    EXPECT_TRUE (recorder.sawChangeOf (kAudioHardwarePropertyDevices));

    ASSERT_TRUE (simulator.restart());

    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.attached == 1; }));
    EXPECT_EQ (devicesOf (*machine).size(), 2u);
}

TEST_F (RemoteMachine, GivesTheLevelsTheInterfacePlays)
{
    simulator.getMachine().setOutputSignal (platform::OutputSignal::tone);
    std::vector<std::int8_t> levels;

    EXPECT_EQ (machine->getOutputLevels (simulator.pelvanoObject(), levels), kAudioHardwareNoError);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 123));
}

TEST (TheDefaultMachine, IsTheSimulatorsWhenOneAnswersAndThisProcesssOwnOtherwise)
{
    ServedSimulator simulator;
    const auto previous = platform::simulatorSocketPath();
    ::setenv ("PELVANO_HW_SOCKET", simulator.getSocketPath().c_str(), 1);

    EXPECT_NE (std::dynamic_pointer_cast<platform::SimulatedMachine> (platform::createDefaultMachine()), nullptr);

    ASSERT_TRUE (simulator.start());
    EXPECT_NE (std::dynamic_pointer_cast<platform::RemoteMachine> (platform::createDefaultMachine()), nullptr);

    ::setenv ("PELVANO_HW_SOCKET", previous.c_str(), 1);
}
} // namespace
