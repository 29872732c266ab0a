/*
 * Checks how a sleeping machine waits for the programs that registered for its power messages.
 * Each registration goes through the IOKit calls and receives its message through the run loop, so
 * the tests pump the message loop until the sleep has been announced. They then allow it, leave or
 * wake the machine, and look at how the wait ended. The counts of allowed and timed-out changes
 * tell a real answer from a wait that merely ran out.
 */
#include "machines/simulated/SimulatedMachine.h"
#include "platform/IOKit.h"
#include "platform/MachineSelection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace
{
constexpr int livenessTimeoutMs = 10000;

/** One of the program's registrations for power messages: it notes the sleep it was told of. */
struct Registration
{
    io_connect_t connection = 0;
    // Holds the id that must be given back to allow the sleep; 0 means that none has been
    // announced yet.
    std::atomic<std::intptr_t> announcedSleep { 0 };

    static void callback (void* refcon, io_service_t, natural_t messageType, void* messageArgument)
    {
        if (messageType == kIOMessageSystemWillSleep)
            static_cast<Registration*> (refcon)->announcedSleep = (std::intptr_t) messageArgument;
    }

    // The address of this object is handed over for the callback, so it must stay where it is
    // while messages can arrive. The source joins the run loop of the calling thread, which has to
    // be pumped for the callback to run.
    void registerForSystemPower()
    {
        IONotificationPortRef port = nullptr;
        io_object_t notifier = 0;
        connection = IORegisterForSystemPower (this, &port, callback, &notifier);
        CFRunLoopAddSource (CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource (port), kCFRunLoopCommonModes);
    }

    void allow() const { IOAllowPowerChange (connection, announcedSleep); }
};

/** A machine that waits the system's 30 s for its programs, put under the platform calls. */
class PowerClients : public ::testing::Test
{
protected:
    PowerClients() { platform::setMachine (machine); }

    ~PowerClients() override
    {
        // Taking the machine away first ends the program's part in any pending sleep, so the wait
        // below does not have to last the full 30 s.
        platform::setMachine (nullptr);
        machine->waitForPowerChanges();
    }

    bool sleepIsAnnouncedTo (const std::vector<Registration*>& registrations)
    {
        return pumpUntil ([&]
                          { return std::all_of (registrations.begin(), registrations.end(), [] (auto* r)
                                                { return r->announcedSleep != 0; }); },
                          livenessTimeoutMs);
    }

    bool machineFallsAsleep()
    {
        return pumpUntil ([this]
                          { return machine->isAsleep(); },
                          livenessTimeoutMs);
    }

    // The 30 s are longer than the 10 s the tests wait, so a machine seen to fall asleep in time
    // did not do so because its patience ran out.
    std::shared_ptr<platform::SimulatedMachine> machine = std::make_shared<platform::SimulatedMachine> (platform::SimulatedMachine::Options { false, 30000 });
};

TEST_F (PowerClients, ASleepWaitsForEveryRegistrationOfTheProgram)
{
    Registration first, second;
    first.registerForSystemPower();
    second.registerForSystemPower();

    machine->sleep();
    ASSERT_TRUE (sleepIsAnnouncedTo ({ &first, &second }));

    first.allow();
    EXPECT_TRUE (machine->isWaitingForPowerChange()) << "the first allowance ended the wait";

    second.allow();
    EXPECT_TRUE (machineFallsAsleep());
    // Two registrations allowed the sleep, yet the machine counts one allowed change: the program
    // answers it as a whole.
    EXPECT_EQ (machine->getAllowedPowerChanges(), 1);
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);
}

TEST_F (PowerClients, AProgramThatEndsHoldsTheSleepNoLonger)
{
    Registration registration;
    registration.registerForSystemPower();

    machine->sleep();
    ASSERT_TRUE (sleepIsAnnouncedTo ({ &registration }));
    EXPECT_TRUE (machine->isWaitingForPowerChange());

    // Stands for the end of the program: its registration has not allowed the sleep and now no
    // longer can.
    platform::setMachine (nullptr);
    EXPECT_TRUE (machineFallsAsleep());
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);
}

TEST_F (PowerClients, WithNoProgramRegisteredASleepGoesAheadAtOnce)
{
    machine->sleep();
    machine->waitForPowerChanges();

    EXPECT_TRUE (machine->isAsleep());
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);
}

TEST_F (PowerClients, AWakeEndsTheWaitOfASleepThatNobodyAllowedAndFollowsIt)
{
    Registration registration;
    registration.registerForSystemPower();

    machine->sleep();
    ASSERT_TRUE (sleepIsAnnouncedTo ({ &registration }));
    // Nobody has allowed the sleep, so only the wake can end the wait. No time-out may be counted
    // for it.
    machine->wake();
    machine->waitForPowerChanges();

    EXPECT_FALSE (machine->isAsleep());
    EXPECT_FALSE (machine->isWaitingForPowerChange());
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);
}
} // namespace
