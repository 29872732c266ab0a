/*
 * Checks the machine that reaches a simulator over a socket. A simulator is served within the
 * test, so one side can be changed directly and the result seen on the other: reads and writes,
 * notifications, power messages and levels. Further tests end the simulator, silence it or send
 * broken events through a relay, and expect the machine to report the interface gone and later to
 * link again by itself. The last group checks which kind of machine is created for each setting of
 * the environment. What arrives over the socket comes in its own time, so the tests wait for it
 * with a limit.
 */
#include "machines/simulator-link/RemoteMachine.h"
#include "MachineRecorder.h"
#include "ServedSimulator.h"
#include "SimulatorRelay.h"
#include "machines/MachineChoice.h"
#include "machines/linux/LinuxMachine.h"
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/SimulatorSocketPath.h"
#include "platform/CoreAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The status is not looked at. std::get throws if the value is anything but a list, so the machine
// has to leave a list here, if an empty one, even when the simulator is gone.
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
        // The recorder is destroyed before the machine, because it is declared after it. It must
        // therefore be removed in TearDown.
        machine->addObserver (recorder);
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp has failed, and then there may be no machine.
        if (machine != nullptr)
            machine->removeObserver (recorder);
    }

    platform::PropertyAddress volumeOf (std::uint32_t channel) const
    {
        return { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel };
    }

    ServedSimulator simulator;
    std::shared_ptr<platform::RemoteMachine> machine;
    MachineRecorder recorder;
};

TEST_F (RemoteMachine, ReadsAndWritesTheServedInterface)
{
    const auto pelvano = simulator.pelvanoObject();
    EXPECT_EQ (devicesOf (*machine).size(), 2u);

    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (4), -12.5f), kAudioHardwareNoError);
    // Channel 4 is index 3 in the device's list of volumes. Looking into the served machine shows
    // that the write has really crossed the socket.
    EXPECT_EQ (simulator.getMachine().findAudioDevice (pelvano)->outputVolumesDb[3], -12.5f);

    platform::PropertyValue name;
    EXPECT_EQ (machine->getAudioProperty (pelvano, { kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, name), kAudioHardwareNoError);
    EXPECT_EQ (std::get<std::string> (name), "Pelvano");

    // A volume is a float, so a string is refused.
    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (4), std::string ("loud")), kAudioHardwareIllegalOperationError);
    EXPECT_EQ (machine->getUsbDevices().size(), 1u);
}

TEST_F (RemoteMachine, PassesTheServedMachinesAbsenceReasonOnAndGivesItsOwnWhenTheSimulatorIsGone)
{
    // Turns a failed read into text as well, so a failure shows the status and does not pass for
    // an empty reason.
    const auto absenceReason = [this]
    {
        platform::PropertyValue value;
        const auto status = machine->getAudioProperty (kAudioObjectSystemObject, { kQuorHardwarePropertyAbsenceReason, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, value);
        return status == kAudioHardwareNoError ? std::get<std::string> (value) : "status " + std::to_string (status);
    };

    EXPECT_EQ (absenceReason(), "") << "the served Pelvano is plugged in";

    for (const auto& device : simulator.getMachine().getUsbDevices())
        simulator.getMachine().detachUsbDevice (device.busId);

    EXPECT_EQ (absenceReason(), "The simulated USB bus is empty");

    // With nobody left to ask, the machine has to give a reason of its own.
    simulator.stop();
    EXPECT_EQ (absenceReason(), "The simulator does not answer");
}

TEST_F (RemoteMachine, TellsItsObserversOfChangesOtherProgramsMake)
{
    simulator.getMachine().setNominalRate (simulator.pelvanoObject(), 96000.0);

    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.sawChangeOf (kAudioDevicePropertyNominalSampleRate); }));
}

TEST_F (RemoteMachine, PassesPowerMessagesOnAndTheirAllowanceBack)
{
    // The machine must be registered before the sleep, for a sleep waits only for clients it knows
    // of.
    const auto client = machine->registerPowerClient();
    simulator.getMachine().sleep();

    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.powerMessages > 0; }));
    EXPECT_TRUE (simulator.getMachine().isWaitingForPowerChange());
    // The recorder stores the id before it raises its count, so after the wait above this is the
    // id of the sleep just announced.
    machine->allowPowerChange (client, recorder.lastRequest);
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.getMachine().isAsleep(); }));
    EXPECT_EQ (simulator.getMachine().getAllowedPowerChanges(), 1);
}

TEST_F (RemoteMachine, ASleepWaitsUntilEveryPanelHasAllowedItOrGone)
{
    auto other = platform::RemoteMachine::connect (simulator.getSocketPath());
    ASSERT_NE (other, nullptr);
    MachineRecorder otherRecorder;
    other->addObserver (otherRecorder);
    const auto client = machine->registerPowerClient();
    // The number of this client is not kept, because the second panel never allows the sleep: it
    // leaves.
    other->registerPowerClient();

    simulator.getMachine().sleep();
    ASSERT_TRUE (ServedSimulator::waitFor ([&]
                                           { return recorder.powerMessages > 0 && otherRecorder.powerMessages > 0; }));
    machine->allowPowerChange (client, recorder.lastRequest);
    EXPECT_TRUE (simulator.getMachine().isWaitingForPowerChange()) << "the first panel's allowance ended the wait";
    EXPECT_FALSE (simulator.getMachine().isAsleep());

    // The observer goes first, since dropping the last reference destroys the machine. That closes
    // its link, and the simulator must count the closed link as an answer. The time-out count
    // below shows that the sleep did not merely run out of patience.
    other->removeObserver (otherRecorder);
    other = nullptr;
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.getMachine().isAsleep(); }));
    EXPECT_EQ (simulator.getMachine().getTimedOutPowerChanges(), 0);
}

TEST_F (RemoteMachine, WhenTheSimulatorEndsItReportsTheInterfaceGoneAndWhenOneReturnsItReportsItBack)
{
    simulator.stop();

    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.detached == 1; }));
    EXPECT_TRUE (devicesOf (*machine).empty());
    // Without a link a write fails as it would for a device that does not exist.
    EXPECT_EQ (machine->setAudioProperty (41, volumeOf (1), -3.0f), kAudioHardwareBadObjectError);
    EXPECT_TRUE (recorder.sawChangeOf (kAudioHardwarePropertyDevices));

    // Nothing here connects again: the machine has to notice the returned simulator by itself and
    // report the interface attached.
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
    // A tone at full volume reads as 123 on each of the eight channels.
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 123));
}

//==============================================================================
/** The machine reaches the simulator through a relay, which can make the simulator fall silent
    or send what it never would. */
class RelayedSimulator : public RemoteMachine
{
protected:
    // Replaces the base class's set-up, which would connect straight to the simulator. The relay
    // is started after the simulator it leads to and before the machine that connects through it.
    // The base class's TearDown still removes the recorder.
    void SetUp() override
    {
        ASSERT_TRUE (simulator.start());
        ASSERT_TRUE (relay.start());
        machine = platform::RemoteMachine::connect (relay.getSocketPath());
        ASSERT_NE (machine, nullptr);
        machine->addObserver (recorder);
    }

    // Belongs to the derived class, so it is built after the simulator whose path it needs and
    // destroyed while the machine still exists. The machine must therefore bear losing its link at
    // the end of a test.
    SimulatorRelay relay { simulator.getSocketPath(), simulator.getSocketPath() + ".relay" };
};

using ASilentSimulator = RelayedSimulator;

TEST_F (ASilentSimulator, HoldsACallOnlyBrieflyAndCountsAsGoneUntilItAnswersAgain)
{
    const auto pelvano = simulator.pelvanoObject();
    // The connections are not closed, so the machine can learn of the silence only by waiting in
    // vain for an answer.
    relay.goSilent();

    const auto asked = juce::Time::getMillisecondCounterHiRes();
    // This call pays for finding out: it waits for a short time, gives up and treats the device as
    // gone.
    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (1), -3.0f), kAudioHardwareBadObjectError);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, 2000.0) << "the call waited on for the silent simulator";
    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return relay.countUnansweredRequests() > 0; }));

    // From here on calls are answered without asking the simulator. The count of unanswered
    // requests stays at 1, which shows that a panel making many calls would not be held up by each
    // of them.
    EXPECT_TRUE (devicesOf (*machine).empty());
    EXPECT_EQ (machine->watchAudioObject (pelvano), kAudioHardwareBadObjectError);
    EXPECT_EQ (relay.countUnansweredRequests(), 1) << "later calls waited for the silent simulator again";
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.detached == 1; }));
    EXPECT_TRUE (recorder.sawChangeOf (kAudioHardwarePropertyDevices));

    // The machine must find out by itself that answers come again. The same write that failed
    // above then succeeds and reaches the served device.
    relay.answerAgain();
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.attached == 1; }));
    EXPECT_EQ (devicesOf (*machine).size(), 2u);
    EXPECT_EQ (machine->setAudioProperty (pelvano, volumeOf (1), -3.0f), kAudioHardwareNoError);
    EXPECT_EQ (simulator.getMachine().findAudioDevice (pelvano)->outputVolumesDb[0], -3.0f);
}

struct MalformedEvent
{
    const char* what;
    std::string payload;
};

// The fixture already derives from the test class, so only the parameter is added here.
// TestWithParam would bring in a second test base.
class AnEventStream : public RelayedSimulator,
                      public ::testing::WithParamInterface<MalformedEvent>
{
};

TEST_P (AnEventStream, ThatCarriesAMalformedEventIsDroppedAndTheMachineLinksAgain)
{
    // The bytes go out as they are, in the place of an event from the simulator. The machine
    // cannot tell where the next good event would begin, so it has to drop the stream, which its
    // observers see as a detached and then an attached interface.
    relay.sendOnEventStreams (GetParam().payload);

    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.detached == 1; }));
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.attached == 1; }));
    EXPECT_EQ (devicesOf (*machine).size(), 2u);

    // A change made now must still arrive, which shows that the new link carries events and not
    // only answers to requests.
    simulator.getMachine().setNominalRate (simulator.pelvanoObject(), 96000.0);
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return recorder.sawChangeOf (kAudioDevicePropertyNominalSampleRate); }));
}

platform::Event deviceAttached()
{
    platform::Event event;
    event.type = platform::MessageType::usbDeviceAttached;
    event.device = platform::pelvanoUsbDevice();
    return event;
}

// The first case keeps the type byte and five bytes of the device, so the decoder runs out in the
// middle. The last is a well-formed message of a kind that does not belong on an event stream.
INSTANTIATE_TEST_SUITE_P (
    RemoteMachine, AnEventStream,
    ::testing::Values (
        MalformedEvent { "an event cut short", platform::encode (deviceAttached()).substr (0, 6) },
        MalformedEvent { "an event with a byte too many", platform::encode (deviceAttached()) + "x" },
        MalformedEvent { "an unknown message", "\x7f" },
        MalformedEvent { "a reply out of place", platform::encode (platform::Reply {}) }),
    [] (const auto& info)
    { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

//==============================================================================
TEST (AQuietRequestConnection, IsRenewedBeforeTheSimulatorClosesItAndTheLinkHolds)
{
    // The simulator's limit of 300 is longer than the 100 given to the machine below. The machine
    // thus gives up a quiet connection of its own accord before the simulator closes it, and a
    // request does not go out on a connection that is just ending.
    ServedSimulator simulator ({ 300 });
    ASSERT_TRUE (simulator.start());
    const auto machine = platform::RemoteMachine::connect (simulator.getSocketPath(), 100);
    ASSERT_NE (machine, nullptr);
    MachineRecorder recorder;
    machine->addObserver (recorder);
    ASSERT_EQ (devicesOf (*machine).size(), 2u);

    // Quiet until the simulator has closed the request connection: only the event stream is left.
    ASSERT_TRUE (ServedSimulator::waitFor ([&]
                                           { return simulator.countConnections() == 1; }));

    // This needs a fresh request connection. The list must come back whole and no detachment may
    // be reported, since a closed quiet connection is not a lost simulator.
    EXPECT_EQ (devicesOf (*machine).size(), 2u);
    EXPECT_EQ (recorder.detached, 0);
    machine->removeObserver (recorder);
}

//==============================================================================
/** Which machine the panel gets, for each value of $PELVANO_MACHINE, with and without a
    simulator answering at its socket. */
struct MachineChoiceCase
{
    const char* asked; // nullptr: unset
    bool simulatorAnswers;
    const char* expected;
};

// Runs each case with its own environment and, where the case asks for it, a simulator that
// answers. The environment belongs to the whole process, so it is set before the machine is
// created and tidied up afterwards.
class TheMachineChoice : public ::testing::TestWithParam<MachineChoiceCase>
{
protected:
    // The socket variable is pointed at this test's own path even when no simulator is started, so
    // that another simulator running on the same computer cannot answer in its place.
    void SetUp() override
    {
        // Read before the variable is overwritten, so that TearDown can put the path back.
        previousSocket = platform::simulatorSocketPath();
        ::setenv ("PELVANO_HW_SOCKET", simulator.getSocketPath().c_str(), 1);

        if (GetParam().asked != nullptr)
            ::setenv ("PELVANO_MACHINE", GetParam().asked, 1);
        else
            ::unsetenv ("PELVANO_MACHINE");

        if (GetParam().simulatorAnswers)
        {
            ASSERT_TRUE (simulator.start());
        }
    }

    void TearDown() override
    {
        ::setenv ("PELVANO_HW_SOCKET", previousSocket.c_str(), 1);
        ::unsetenv ("PELVANO_MACHINE");
    }

    // Tells the machines apart by their actual type. Any other type, and a null pointer too, gives
    // "other", which no case expects.
    static const char* kindOf (const std::shared_ptr<platform::Machine>& machine)
    {
        if (std::dynamic_pointer_cast<platform::RemoteMachine> (machine) != nullptr)
            return "simulator";

        if (std::dynamic_pointer_cast<platform::SimulatedMachine> (machine) != nullptr)
            return "simulated";

        return std::dynamic_pointer_cast<platform::LinuxMachine> (machine) != nullptr ? "linux" : "other";
    }

    ServedSimulator simulator;
    std::string previousSocket;
};

TEST_P (TheMachineChoice, IsTheMachineAskedForOrTheSimulatorThatAnswersOrThisComputers)
{
    EXPECT_STREQ (kindOf (platform::createDefaultMachine()), GetParam().expected);
}

// A name that is asked for wins, whether or not a simulator answers: "linux" ignores one that
// does, and "simulator" gives the remote machine even with nobody there. An unknown name such as
// "bogus" counts as unset, and then the simulator is taken if it answers and this computer's own
// machine if not.
INSTANTIATE_TEST_SUITE_P (Choices, TheMachineChoice,
                          ::testing::Values (MachineChoiceCase { nullptr, false, "linux" },
                                             MachineChoiceCase { nullptr, true, "simulator" },
                                             MachineChoiceCase { "linux", true, "linux" },
                                             MachineChoiceCase { "simulator", true, "simulator" },
                                             MachineChoiceCase { "simulator", false, "simulator" },
                                             MachineChoiceCase { "simulated", true, "simulated" },
                                             MachineChoiceCase { "bogus", true, "simulator" },
                                             MachineChoiceCase { "bogus", false, "linux" }),
                          [] (const ::testing::TestParamInfo<MachineChoiceCase>& info)
                          {
    // A null pointer must not reach the string, so the unset case gets a word of its own: the
    // first case is named "AskedUnsetWithoutASimulator". The ending keeps names apart where the
    // same machine is asked for twice.
    const std::string asked = info.param.asked != nullptr ? info.param.asked : "Unset";
    return "Asked" + asked + (info.param.simulatorAnswers ? "WithASimulator" : "WithoutASimulator");
});
} // namespace
