/*
 * Checks which power events reach the receiver and how the machine's sleep requests are answered.
 * The simulated machine starts each transition, and the tests pump the message loop until it has
 * gone through.
 */
#include "support/DeviceTest.h"
#include "support/MessageLoop.h"

namespace
{
using SystemPower = DeviceTest;

TEST_F (SystemPower, AnnouncedSleepIsHandledBeforeItIsAllowed)
{
    registerDeviceCallbacks();

    bool sleepWasStillWaiting = false;
    receiver.setHandler ([&] (Quor_CallbackEvent event)
                         {
                             // The state is noted inside the handler, since only there can it show
                             // that the machine is still awake and waiting for the answer.
                             if (event == SystemWillSleep)
                                 sleepWasStillWaiting = machine->isWaitingForPowerChange() && ! machine->isAsleep(); });

    machine->sleep();
    ASSERT_TRUE (pumpUntil ([this]
                            { return machine->isAsleep(); },
                            10000));

    EXPECT_TRUE (sleepWasStillWaiting);
    EXPECT_EQ (receiver.getEvents(), std::vector<Quor_CallbackEvent> { SystemWillSleep });
    EXPECT_EQ (machine->getAllowedPowerChanges(), 1);
    // Sleep came from the answer and not from the machine giving up waiting.
    EXPECT_EQ (machine->getTimedOutPowerChanges(), 0);
}

TEST_F (SystemPower, ASleepQueryIsAllowedWithoutAnEvent)
{
    registerDeviceCallbacks();

    machine->querySleep();
    ASSERT_TRUE (pumpUntil ([this]
                            { return machine->getAllowedPowerChanges() == 1; },
                            10000));
    // Gives an event that might still be queued the chance to show up.
    runPostedMessages();

    EXPECT_TRUE (receiver.getEvents().empty());
}

TEST_F (SystemPower, WakingSendsWillPowerOnThenHasPoweredOn)
{
    registerDeviceCallbacks();

    machine->wake();
    ASSERT_TRUE (waitForCount (SystemHasPoweredOn, 1));

    EXPECT_EQ (receiver.getEvents(), (std::vector<Quor_CallbackEvent> { SystemWillPowerOn, SystemHasPoweredOn }));
}
} // namespace
