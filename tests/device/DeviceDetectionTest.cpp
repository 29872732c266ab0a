/*
 * Checks how plugging and unplugging the interface turns into arrival and removal events and into
 * the two bound object ids. A device has an audio side and a HID side, which the tests add and
 * remove separately to create every order of interest. Events come through the message loop, so a
 * test pumps it before looking at the receiver. Most tests use the fixture's simulated clock and
 * can count attempts exactly; one fixture here runs in real time to measure how long the loop is
 * blocked.
 */
#include "platform/MachineSelection.h"
#include "support/DeviceTest.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int deviceListReadsPerAttempt = 2; // its size, then the list

using DeviceDetection = DeviceTest;

TEST_F (DeviceDetection, AnInterfacePluggedInBeforeTheStartArrivesOnceTheMessageLoopRuns)
{
    const auto pelvano = addPelvanoAudio();
    attachPelvanoHid();

    registerDeviceCallbacks();
    // Registering alone must report nothing, even with the interface already there: the arrival is
    // delivered by the loop.
    EXPECT_TRUE (receiver.getEvents().empty());

    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    // Runs whatever is still queued, so that a second, unwanted arrival would show in the
    // comparison below.
    runPostedMessages();

    EXPECT_EQ (receiver.getEvents(), std::vector<Quor_CallbackEvent> { DeviceArrived });
    EXPECT_EQ (gInAudioObjectID, pelvano);
    EXPECT_EQ (gOutAudioObjectID, pelvano);
}

/** The audio side listed that many seconds after the HID side arrives: the binding is tried
    each second until it is there, however long that takes. */
class AnAudioSideListedLater : public DeviceTest,
                               public ::testing::WithParamInterface<int>
{
};

TEST_P (AnAudioSideListedLater, ArrivesAtTheFirstAttemptAfterItIsListed)
{
    const auto seconds = GetParam();
    machine->addAudioDevice (platform::builtInAudioDevice());
    registerDeviceCallbacks();
    // The delay is counted on the simulated clock. That is how the 30-second case can finish
    // within the 10 seconds of real time that waitForCount allows.
    machine->addAudioDeviceLater (seconds, platform::pelvanoAudioDevice());
    attachPelvanoHid();

    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    EXPECT_EQ (machine->getClockSeconds(), seconds);
    // The first attempt comes at second 0 and one follows each second. For a delay of 2 there are
    // attempts at 0, 1 and 2, which makes 3 attempts and 6 reads.
    EXPECT_EQ (calls->countReads (kAudioHardwarePropertyDevices), (seconds + 1) * deviceListReadsPerAttempt);
    EXPECT_NE (gOutAudioObjectID, 0u);
}

INSTANTIATE_TEST_SUITE_P (Delays, AnAudioSideListedLater, ::testing::Values (2, 6, 30),
                          [] (const ::testing::TestParamInfo<int>& info)
                          { return std::to_string (info.param) + "sAfterTheHidSide"; });

TEST_F (DeviceDetection, AnInterfaceWithoutInputStreamsIsTriedUntilItIsUnpluggedAndNeverArrives)
{
    // Only the output side can be found here, and one side alone is not enough for an arrival.
    addAudioDevice ("Pelvano", {}, { 8 });
    registerDeviceCallbacks();
    const auto hid = attachPelvanoHid();

    // Past five attempts: nothing gives up while the interface is there.
    ASSERT_TRUE (pumpUntil ([this]
                            { return machine->getClockSeconds() >= 10.0; },
                            10000));

    machine->detachUsbDevice (hid);
    runPostedMessages();
    // Both values are taken after the removal has been handled. If an attempt were still
    // scheduled, pumping for another 200 ms would raise the read count or move the clock.
    const auto readsAtTheRemoval = calls->countReads (kAudioHardwarePropertyDevices);
    const auto clockAtTheRemoval = machine->getClockSeconds();
    pumpMessages (200);

    EXPECT_EQ (calls->countReads (kAudioHardwarePropertyDevices), readsAtTheRemoval);
    EXPECT_EQ (machine->getClockSeconds(), clockAtTheRemoval);
    EXPECT_EQ (receiver.count (DeviceArrived), 0);
    EXPECT_EQ (gInAudioObjectID, 0u);
}

TEST_F (DeviceDetection, ObjectIdsLeftByAnEarlierBindingCountAsSuccess)
{
    // No audio device exists in this test, so these ids are the only thing that can make the
    // attempt succeed. It does so at once, with the clock still at 0.
    gInAudioObjectID = 77;
    gOutAudioObjectID = 77;
    registerDeviceCallbacks();
    attachPelvanoHid();

    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    EXPECT_EQ (machine->getClockSeconds(), 0.0);
}

TEST_F (DeviceDetection, RemovingTheInterfaceClearsBothIdsAfterTheEvent)
{
    const auto pelvano = addPelvanoAudio();
    const auto hid = attachPelvanoHid();
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    std::vector<AudioObjectID> boundDuringRemoval;
    // The handler copies the ids while the removal is being reported, because they are cleared by
    // the time the wait below returns.
    receiver.setHandler ([&] (Quor_CallbackEvent event)
                         {
                             if (event == DeviceRemoved)
                                 boundDuringRemoval = { gInAudioObjectID, gOutAudioObjectID }; });

    machine->detachUsbDevice (hid);
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

    // A receiver can therefore still use the bound ids while it handles the removal.
    EXPECT_EQ (boundDuringRemoval, (std::vector<AudioObjectID> { pelvano, pelvano }));
    EXPECT_EQ (gInAudioObjectID, 0u);
    EXPECT_EQ (gOutAudioObjectID, 0u);
}

TEST_F (DeviceDetection, ARemovalStillOnTheLoopWhenTheMachineIsReplacedIsNotReported)
{
    addPelvanoAudio();
    const auto hid = attachPelvanoHid();
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    machine->detachUsbDevice (hid);
    // The machine is replaced before the loop runs again, so the removal is still queued at this
    // point. Pumping afterwards shows that it is dropped.
    platform::setMachine (nullptr);
    runPostedMessages();

    EXPECT_EQ (receiver.count (DeviceRemoved), 0);
}

//==============================================================================
/** A machine whose pauses take real time, as a computer's do. */
class DeviceDetectionInRealTime : public ::testing::Test
{
protected:
    // Clears the ids because they are globals, and a value left by an earlier test would count as
    // a successful binding.
    DeviceDetectionInRealTime()
    {
        platform::setMachine (machine);
        gInAudioObjectID = 0;
        gOutAudioObjectID = 0;
    }

    ~DeviceDetectionInRealTime() override
    {
        platform::setMachine (nullptr);
    }

    // Members are initialised before the constructor body runs, so the machine exists when it is
    // installed there.
    const std::shared_ptr<platform::SimulatedMachine> machine = std::make_shared<platform::SimulatedMachine>();
    RecordingEventReceiver receiver;
};

TEST_F (DeviceDetectionInRealTime, TryingAnInterfaceWhoseAudioSideIsNotListedYetLeavesTheMessageLoopRunning)
{
    registerDeviceCallbacks();
    machine->addAudioDeviceLater (3.0, platform::pelvanoAudioDevice());
    machine->attachUsbDevice (platform::pelvanoUsbDevice());

    // The measurement ends at 2.5 s, before the audio side is listed at 3 s, so it covers only the
    // time of failed attempts. A retry that slept for its second on the message thread would
    // exceed the 500 ms limit.
    EXPECT_LT (longestStallOfTheMessageLoop (2500), 500.0);
    EXPECT_TRUE (pumpUntil ([this]
                            { return receiver.count (DeviceArrived) == 1; },
                            10000));
}

//==============================================================================
/** Two identical interfaces plugged in one after the other: the panel keeps the first. */
class TwoInterfaces : public DeviceTest
{
protected:
    // Leaves the first interface bound and the second plugged in but unbound. The first must have
    // arrived before the twin's audio side is added, because a binding made with both listed would
    // take the last one. A failed assertion here returns from this helper only, not from the test
    // that called it.
    void plugBoth()
    {
        first = addPelvanoAudio();
        firstHid = attachPelvanoHid();
        registerDeviceCallbacks();
        ASSERT_TRUE (waitForCount (DeviceArrived, 1));

        auto twin = platform::pelvanoAudioDevice();
        // The twin differs from the first in its uid alone; name and manufacturer still match the
        // search.
        twin.uid += "-2";
        machine->addAudioDevice (twin);
        secondHid = attachPelvanoHid();
        runPostedMessages();
    }

    platform::ObjectId first = 0;
    std::uint64_t firstHid = 0, secondHid = 0;
};

TEST_F (TwoInterfaces, TheSecondArrivalLeavesTheBindingOnTheFirst)
{
    plugBoth();

    // The second HID side was handled in plugBoth(), yet there is still one event and the ids are
    // unchanged.
    EXPECT_EQ (receiver.count (DeviceArrived), 1);
    EXPECT_EQ (gInAudioObjectID, first);
    EXPECT_EQ (gOutAudioObjectID, first);
}

TEST_F (TwoInterfaces, ASecondArrivingAfterTheFirstsAudioLeftBindsItsOwnObjectsOnceListed)
{
    first = addPelvanoAudio();
    firstHid = attachPelvanoHid();
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    // The first one is on its way out: its audio side has gone, its HID side not yet.
    machine->removeAudioDevice (first);
    auto twin = platform::pelvanoAudioDevice();
    twin.uid += "-2";
    // The twin is listed two seconds after its HID side arrives, so the first attempts find no
    // matching audio device while the globals still hold the id of the one that left.
    machine->addAudioDeviceLater (2.0, twin);
    secondHid = attachPelvanoHid();
    ASSERT_TRUE (waitForCount (DeviceArrived, 2));

    // Stale ids must not pass as success here: that would have reported the arrival at second 0.
    // The device bound at second 2 has to be a listed one.
    EXPECT_EQ (machine->getClockSeconds(), 2.0);
    EXPECT_NE (gOutAudioObjectID, first);
    EXPECT_TRUE (machine->findAudioDevice (gOutAudioObjectID).has_value());
}

TEST_F (TwoInterfaces, UnpluggingTheUnboundOneKeepsTheBoundOneShowing)
{
    plugBoth();

    // Both interfaces have the same product string, so the string alone cannot tell which one was
    // pulled out.
    machine->detachUsbDevice (secondHid);
    runPostedMessages();

    EXPECT_EQ (receiver.count (DeviceRemoved), 0);
    EXPECT_EQ (gInAudioObjectID, first);
    EXPECT_EQ (gOutAudioObjectID, first);
}

TEST_F (TwoInterfaces, UnpluggingTheBoundOneHidesThePanel)
{
    plugBoth();

    machine->detachUsbDevice (firstHid);
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

    EXPECT_EQ (gInAudioObjectID, 0u);
    // The twin's audio side is still listed, but the ids are cleared and not moved over to it.
    EXPECT_EQ (gOutAudioObjectID, 0u);
}

//==============================================================================
struct ProductStringCase
{
    const char* description;
    const char* product;
    bool removalReported;
};

class RemovalByProductString : public DeviceTest,
                               public ::testing::WithParamInterface<ProductStringCase>
{
};

TEST_P (RemovalByProductString, IsReportedOnlyWhenTheProductStringIsTheInterfacesInAnyLetterCase)
{
    const auto pelvano = addPelvanoAudio();
    auto usb = platform::pelvanoUsbDevice();
    // Only the HID product string varies. The audio side keeps its normal name, so the arrival and
    // the binding succeed in every case and the cases differ only at the removal.
    usb.product = GetParam().product;
    const auto hid = machine->attachUsbDevice (usb);
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    machine->detachUsbDevice (hid);
    runPostedMessages();

    // An unreported removal also leaves the ids bound, so the event and the clearing go together.
    const auto expectedId = GetParam().removalReported ? 0u : pelvano;
    EXPECT_EQ (receiver.count (DeviceRemoved), GetParam().removalReported ? 1 : 0);
    EXPECT_EQ (gInAudioObjectID, expectedId);
    EXPECT_EQ (gOutAudioObjectID, expectedId);
}

// Unlike the audio device name, a leading part does not pass here: the whole string has to match,
// in any letter case.
INSTANTIATE_TEST_SUITE_P (ProductStrings, RemovalByProductString,
                          ::testing::Values (ProductStringCase { "Same", "Pelvano", true },
                                             ProductStringCase { "OtherLetterCase", "PELVANO", true },
                                             ProductStringCase { "Longer", "Pelvano Mk II", false },
                                             ProductStringCase { "LeadingPart", "Pelv", false }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });

//==============================================================================
struct HidDeviceCase
{
    const char* description;
    platform::UsbDevice device;
};

class UnfitHidDevice : public DeviceTest,
                       public ::testing::WithParamInterface<HidDeviceCase>
{
};

TEST_P (UnfitHidDevice, IsNeitherBoundNorReported)
{
    // A matching audio side is present, so only the HID side can be the reason that nothing is
    // bound.
    addPelvanoAudio();
    registerDeviceCallbacks();
    const auto hid = machine->attachUsbDevice (GetParam().device);
    // The queue is run between attaching and detaching, so that the arrival is handled while the
    // device is still plugged in.
    runPostedMessages();
    machine->detachUsbDevice (hid);
    runPostedMessages();

    EXPECT_TRUE (receiver.getEvents().empty());
    EXPECT_EQ (gOutAudioObjectID, 0u);
}

// The ids and the product string are optional values; resetting one describes a device that does
// not supply that property at all, as opposed to one with a wrong value.
platform::UsbDevice withoutVendorId()
{
    auto device = platform::pelvanoUsbDevice();
    device.vendorId.reset();
    return device;
}

platform::UsbDevice withoutProductId()
{
    auto device = platform::pelvanoUsbDevice();
    device.productId.reset();
    return device;
}

platform::UsbDevice withoutProductString()
{
    auto device = platform::pelvanoUsbDevice();
    device.product.reset();
    return device;
}

platform::UsbDevice withOtherProductId()
{
    auto device = platform::pelvanoUsbDevice();
    // Any id other than the expected one will do; the vendor id and the product string stay right.
    device.productId = pelvanoProductId + 1;
    return device;
}

INSTANTIATE_TEST_SUITE_P (HidDevices, UnfitHidDevice,
                          ::testing::Values (HidDeviceCase { "NoVendorId", withoutVendorId() },
                                             HidDeviceCase { "NoProductId", withoutProductId() },
                                             HidDeviceCase { "NoProductString", withoutProductString() },
                                             HidDeviceCase { "OtherProductId", withOtherProductId() }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });
} // namespace
