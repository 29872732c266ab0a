/*
 * Runs the same observer tests against a machine in this process and against one reached over a
 * socket. In both cases the tests change the simulated machine directly from a second thread and
 * watch what arrives at an observer of the machine under test. One observer reads the machine from
 * inside its call, which would hang if the call were made under a lock that reads need. The other
 * is slow, so that its removal is likely to meet a call still running.
 */
#include "ServedSimulator.h"
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "platform/CoreAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
using namespace std::chrono_literals;

const platform::PropertyAddress volumeOfChannelOne { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 1 };

/** What every machine promises its observers, for the in-process machine and the one reached
    over the simulator's socket alike. The changes are made on the simulated interface, as
    another program makes them. */
class MachineObservers : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (overTheSocket())
        {
            ASSERT_TRUE (simulator.start());
            // Changes go straight to the served machine, while the observers hang on the remote
            // one, so each notification has to cross the socket.
            simulated = &simulator.getMachine();
            machine = platform::RemoteMachine::connect (simulator.getSocketPath());
            ASSERT_NE (machine, nullptr);
            pelvano = simulator.pelvanoObject();
        }
        else
        {
            local = std::make_shared<platform::SimulatedMachine>();
            simulated = local.get();
            machine = local;
            pelvano = local->addAudioDevice (platform::pelvanoAudioDevice());
        }
    }

    bool overTheSocket() const { return GetParam(); }

    // Steps 0 to 99 give -0.5 to -50.0 dB, and step 100 starts again at -0.5. Two steps in a row
    // never give the same volume, so each one is a real change.
    void changeVolume (int step) { simulated->setOutputVolumeDb (pelvano, 1, -0.5f * static_cast<float> (1 + step % 100)); }

    // Built in both cases but started only for the socket. It is declared before the machine, so
    // the remote machine is let go of first.
    ServedSimulator simulator;
    std::shared_ptr<platform::SimulatedMachine> local;
    platform::SimulatedMachine* simulated = nullptr;
    std::shared_ptr<platform::Machine> machine;
    platform::ObjectId pelvano = 0;
};

/** Reads the changed volume back from inside the call, as the platform's own observer may. */
class ReadingObserver final : public platform::Machine::Observer
{
public:
    ReadingObserver (platform::Machine& machineToRead, platform::ObjectId deviceToRead) :
        machine (machineToRead), device (deviceToRead) {}

    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>&) override
    {
        platform::PropertyValue value;

        // A promise takes only one value and throws on a second, so the flag lets the first
        // successful read through alone. A failed read leaves the flag unset, and a later call may
        // still deliver.
        if (machine.getAudioProperty (device, volumeOfChannelOne, value) == kAudioHardwareNoError && ! done.exchange (true))
            readBack.set_value (std::get<float> (value));
    }

    void usbDeviceAttached (const platform::UsbDevice&) override {}
    void usbDeviceDetached (const platform::UsbDevice&) override {}
    void powerMessageSent (platform::PowerMessage, std::intptr_t) override {}

    std::promise<float> readBack;

private:
    platform::Machine& machine;
    platform::ObjectId device;
    std::atomic<bool> done { false };
};

/** Counts its calls, lingers in each, and notes a call that begins after it was removed. */
class LingeringObserver final : public platform::Machine::Observer
{
public:
    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>&) override
    {
        if (removed)
            ++callsAfterRemoval;

        ++calls;
        std::this_thread::sleep_for (1ms);
    }

    void usbDeviceAttached (const platform::UsbDevice&) override {}
    void usbDeviceDetached (const platform::UsbDevice&) override {}
    void powerMessageSent (platform::PowerMessage, std::intptr_t) override {}

    std::atomic<bool> removed { false };
    std::atomic<int> calls { 0 }, callsAfterRemoval { 0 };
};

TEST_P (MachineObservers, MayReadTheMachineFromInsideACall)
{
    ReadingObserver observer (*machine, pelvano);
    auto readBack = observer.readBack.get_future();
    machine->addObserver (observer);

    std::thread otherProgram ([this]
                              { simulated->setOutputVolumeDb (pelvano, 1, -12.5f); });

    // The wait has a limit so that a deadlock ends as a failure with a message and not as a test
    // run that hangs.
    if (readBack.wait_for (20s) != std::future_status::ready)
    {
        ADD_FAILURE() << "The observer's read never returned: the machine called it under a lock that reads take";
        std::abort(); // the machine's thread is stuck inside the call, so nothing can be cleaned up
    }

    otherProgram.join();
    machine->removeObserver (observer);
    EXPECT_EQ (readBack.get(), -12.5f);
}

TEST_P (MachineObservers, AreNeverCalledOnceTheirRemovalHasReturned)
{
    LingeringObserver observer;
    machine->addObserver (observer);

    std::atomic<bool> storming { true };
    std::thread otherProgram ([&]
                              {
        for (int step = 0; storming; ++step)
            changeVolume (step); });

    // Twenty calls show that the storm of changes is well under way before the observer is
    // removed.
    ASSERT_TRUE (ServedSimulator::waitFor ([&]
                                           { return observer.calls >= 20; }));
    machine->removeObserver (observer);
    // Set only after the removal has returned, so a call that was still finishing during the
    // removal is not counted against the machine.
    observer.removed = true;

    const auto callsAtRemoval = observer.calls.load();
    // The other thread goes on changing the volume during this pause, so a machine that still knew
    // the observer would have plenty of cause to call it.
    std::this_thread::sleep_for (50ms);
    storming = false;
    otherProgram.join();

    EXPECT_EQ (observer.callsAfterRemoval, 0);
    EXPECT_EQ (observer.calls, callsAtRemoval);
}

INSTANTIATE_TEST_SUITE_P (Machines, MachineObservers, ::testing::Values (false, true), [] (const auto& info)
                          { return info.param ? std::string ("OverTheSimulatorSocket") : std::string ("InThisProcess"); });
} // namespace
