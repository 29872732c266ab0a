#include "WindowProbe.h"
#include "rig/SystemBusRig.h"
#include "support/FixedEnvironment.h"
#include "support/LinuxRigTest.h"
#include "support/StderrCapture.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
class LinuxMachineSleep : public LinuxRigTest
{
protected:
    void SetUp() override
    {
        LinuxRigTest::SetUp();
        // Failing here keeps the test body from running; the bus has to be in place before
        // startMachine.
        ASSERT_TRUE (bus.isRunning()) << "the private system bus with its logind stand-in did not start";
        bus.useInThisProcess();
        startMachine();
        client = machine->registerPowerClient();
    }

    bool holdsLock() const
    {
        const auto holders = bus.listInhibitors();
        // Exactly one: a second lock beside the first comes out as false, and so does a listing
        // the bus did not answer.
        return holders.has_value() && std::count (holders->begin(), holders->end(), "Pelvano") == 1;
    }

    bool waitForLock (bool held) const
    {
        return WindowProbe::waitFor ([this, held]
                                     {
                                         const auto holders = bus.listInhibitors();
                                         // holdsLock is false for an unanswered listing too, so an
                                         // answer is asked for as well, lest a wait for the lock's
                                         // release end on a bus that said nothing.
                                         return holders.has_value() && holdsLock() == held; },
                                     timeoutMs);
    }

    std::vector<platform::PowerMessage> messages() const
    {
        std::vector<platform::PowerMessage> sent;

        // Leaves out the request ids, so that a test can compare the order of the messages with a
        // plain list.
        for (const auto& message : recorder.getPowerMessages())
            sent.push_back (message.message);

        return sent;
    }

    SystemBusRig bus { root.getChildFile ("bus") };
    platform::PowerClient client = 0;
};

TEST_F (LinuxMachineSleep, HoldsADelayLockFromTheStart)
{
    EXPECT_TRUE (waitForLock (true));
}

TEST_F (LinuxMachineSleep, AnnouncesTheSleepAndGivesTheLockBackOnceAllowed)
{
    ASSERT_TRUE (waitForLock (true));

    ASSERT_TRUE (bus.prepareForSleep (true));
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getPowerMessages().size() == 1; }));
    const auto announcement = recorder.getPowerMessages().front();
    EXPECT_EQ (announcement.message, platform::PowerMessage::systemWillSleep);
    EXPECT_TRUE (holdsLock()) << "the sleep waits for the allowance";

    machine->allowPowerChange (client, announcement.requestId + 1);
    EXPECT_TRUE (holdsLock()) << "another request's allowance lets nothing go";

    machine->allowPowerChange (client, announcement.requestId);
    EXPECT_TRUE (waitForLock (false));
}

TEST_F (LinuxMachineSleep, AnnouncesTheWakeInBothStepsAndTakesANewLock)
{
    ASSERT_TRUE (waitForLock (true));
    ASSERT_TRUE (bus.prepareForSleep (true));
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getPowerMessages().size() == 1; }));
    machine->allowPowerChange (client, recorder.getPowerMessages().front().requestId);
    ASSERT_TRUE (waitForLock (false));

    ASSERT_TRUE (bus.prepareForSleep (false));

    // One announcement before the sleep and two for the wake make 3.
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getPowerMessages().size() == 3; }));
    EXPECT_EQ (messages(), (std::vector<platform::PowerMessage> { platform::PowerMessage::systemWillSleep, platform::PowerMessage::systemWillPowerOn, platform::PowerMessage::systemHasPoweredOn }));
    EXPECT_TRUE (waitForLock (true));
}

TEST_F (LinuxMachineSleep, TakesANewLockAfterASleepThatWasNeverAllowed)
{
    ASSERT_TRUE (waitForLock (true));

    // The wake comes with the sleep still unallowed, so the old lock has not been given back when
    // the new one is due.
    ASSERT_TRUE (bus.prepareForSleep (true));
    ASSERT_TRUE (bus.prepareForSleep (false));

    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getPowerMessages().size() == 3; }));
    EXPECT_TRUE (waitForLock (true));
    const auto holders = bus.listInhibitors();
    ASSERT_TRUE (holders.has_value());
    EXPECT_EQ (std::count (holders->begin(), holders->end(), "Pelvano"), 1) << "one lock, not the old one beside a new one";
}

//==============================================================================
using LinuxMachineWithoutBus = LinuxRigTest;

// The testbed's thread reads the environment while the tests run: a rig that set a variable now
// could crash it. Both rigs must reach the process without changing one.
TEST_F (LinuxMachineWithoutBus, BringingARigChangesNoVariableOfTheEnvironment)
{
    // Both variables must be set for the test process, as a std::string cannot be made from the
    // null getenv gives for a missing one. Copies are kept so that a later change in place would
    // show.
    const std::string alsaBefore = std::getenv ("ALSA_CONFIG_PATH");
    const std::string busBefore = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS");

    const SystemBusRig bus (root.getChildFile ("bus"));
    ASSERT_TRUE (bus.isRunning());
    bus.useInThisProcess();
    alsa.useInThisProcess();

    EXPECT_EQ (std::getenv ("ALSA_CONFIG_PATH"), alsaBefore);
    EXPECT_EQ (std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"), busBefore);

    // And yet the machine finds the rig's card and its bus.
    StderrCapture captured;
    startMachine();
    EXPECT_NE (findDevice ("Pelvano"), 0u);
    machine->registerPowerClient();
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       {
                                           const auto holders = bus.listInhibitors();
                                           return holders.has_value() && std::count (holders->begin(), holders->end(), "Pelvano") == 1; },
                                       timeoutMs));
    EXPECT_EQ (captured.countLines(), 0);
}

TEST_F (LinuxMachineWithoutBus, SaysSoInOneLineAndWorksOtherwise)
{
    StderrCapture captured;
    startMachine();

    EXPECT_TRUE (captured.waitFor ("Pelvano: no system bus", timeoutMs));
    ASSERT_NE (findDevice ("Pelvano"), 0u);
    EXPECT_EQ (writeDecibels (findDevice ("Pelvano"), 1, -6.0f), 0);
    EXPECT_EQ (captured.countLines(), 1);
}

TEST_F (LinuxMachineWithoutBus, SaysSoWhenTheBusHasNoLogin1)
{
    const SystemBusRig bare (root.getChildFile ("bare"), SystemBusRig::Logind::absent);
    ASSERT_TRUE (bare.isRunning());
    bare.useInThisProcess();

    StderrCapture captured;
    startMachine();

    EXPECT_TRUE (captured.waitFor ("Pelvano: no login manager on the system bus", timeoutMs));
    EXPECT_EQ (captured.countLines(), 1);
}

TEST_F (LinuxMachineWithoutBus, EndsAtOnceWhenTheBusNeverAnswers)
{
    // A socket that takes connections into its backlog and never answers them.
    const auto path = root.getChildFile ("silent-bus").getFullPathName();
    const int listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The struct starts zeroed and at most its size less one is copied, so the path stays
    // terminated. A longer path would be cut, and the socket would then not be where the machine
    // is pointed.
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (listener, (const sockaddr*) &address, sizeof (address)), 0);
    // A listening socket completes connections up to its backlog without an accept, so the machine
    // gets through and then waits for an answer.
    ASSERT_EQ (::listen (listener, 4), 0);
    fixedenvironment::pointSystemBusAt (juce::File (path));

    // Both the start and the stop are timed, as either could hang on the unanswered connection.
    // The counter is unsigned, so the difference stays right across a wrap.
    const auto started = juce::Time::getMillisecondCounter();
    startMachine();
    ASSERT_NE (findDevice ("Pelvano"), 0u);
    stopMachine();

    // Far above what a start and end take; the bus's own timeout is 25 s.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    ::close (listener);
}
} // namespace
