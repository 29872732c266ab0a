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
    EXPECT_TRUE (receiver.getEvents().empty());

    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    runPostedMessages();

    EXPECT_EQ (receiver.getEvents(), std::vector<Quor_CallbackEvent> { DeviceArrived });
    EXPECT_EQ (gInAudioObjectID, pelvano);
    EXPECT_EQ (gOutAudioObjectID, pelvano);
}

TEST_F (DeviceDetection, AnAudioSideListedTwoSecondsAfterTheHidSideArrivesAfterTwoFailedAttempts)
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    registerDeviceCallbacks();
    machine->addAudioDeviceLater (2.0, platform::pelvanoAudioDevice());
    attachPelvanoHid();

    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    EXPECT_EQ (machine->getClockSeconds(), 2.0);
    EXPECT_EQ (calls->countReads (kAudioHardwarePropertyDevices), 3 * deviceListReadsPerAttempt);
    EXPECT_NE (gOutAudioObjectID, 0u);
}

TEST_F (DeviceDetection, AnInterfaceWithoutInputStreamsIsTriedFiveTimesAndNeverArrives)
{
    addAudioDevice ("Pelvano", {}, { 8 });
    registerDeviceCallbacks();
    attachPelvanoHid();

    // The plug algorithm pauses once after each of its five attempts.
    ASSERT_TRUE (pumpUntil ([this]
                            { return machine->getClockSeconds() >= 5.0; },
                            10000));
    runPostedMessages();

    EXPECT_EQ (calls->countReads (kAudioHardwarePropertyDevices), 5 * deviceListReadsPerAttempt);
    EXPECT_TRUE (receiver.getEvents().empty());
    EXPECT_EQ (gInAudioObjectID, 0u);
}

TEST_F (DeviceDetection, ObjectIdsLeftByAnEarlierBindingCountAsSuccess)
{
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
    receiver.setHandler ([&] (Quor_CallbackEvent event)
                         {
                             if (event == DeviceRemoved)
                                 boundDuringRemoval = { gInAudioObjectID, gOutAudioObjectID }; });

    machine->detachUsbDevice (hid);
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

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
    platform::setMachine (nullptr);
    runPostedMessages();

    EXPECT_EQ (receiver.count (DeviceRemoved), 0);
}

//==============================================================================
/** Two identical interfaces plugged in one after the other: the panel keeps the first. */
class TwoInterfaces : public DeviceTest
{
protected:
    void plugBoth()
    {
        first = addPelvanoAudio();
        firstHid = attachPelvanoHid();
        registerDeviceCallbacks();
        ASSERT_TRUE (waitForCount (DeviceArrived, 1));

        auto twin = platform::pelvanoAudioDevice();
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

    EXPECT_EQ (receiver.count (DeviceArrived), 1);
    EXPECT_EQ (gInAudioObjectID, first);
    EXPECT_EQ (gOutAudioObjectID, first);
}

TEST_F (TwoInterfaces, UnpluggingTheUnboundOneKeepsTheBoundOneShowing)
{
    plugBoth();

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
    usb.product = GetParam().product;
    const auto hid = machine->attachUsbDevice (usb);
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    machine->detachUsbDevice (hid);
    runPostedMessages();

    const auto expectedId = GetParam().removalReported ? 0u : pelvano;
    EXPECT_EQ (receiver.count (DeviceRemoved), GetParam().removalReported ? 1 : 0);
    EXPECT_EQ (gInAudioObjectID, expectedId);
    EXPECT_EQ (gOutAudioObjectID, expectedId);
}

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
    addPelvanoAudio();
    registerDeviceCallbacks();
    const auto hid = machine->attachUsbDevice (GetParam().device);
    runPostedMessages();
    machine->detachUsbDevice (hid);
    runPostedMessages();

    EXPECT_TRUE (receiver.getEvents().empty());
    EXPECT_EQ (gOutAudioObjectID, 0u);
}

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
