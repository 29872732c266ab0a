#include "device/RegisterDeviceCallBacksMac.h"
#include "platform/MachineSelection.h"
#include "support/LinuxRigTest.h"
#include "support/MessageLoop.h"
#include "support/RecordingEventReceiver.h"

#include <algorithm>

namespace
{
/** The device layer, unchanged, on the Linux machine: as the panel uses it. */
class LinuxMachineUnderTheDeviceLayer : public LinuxRigTest
{
protected:
    void SetUp() override
    {
        LinuxRigTest::SetUp();
        startMachine();
        platform::setMachine (machine);
        machine->addObserver (heardAfterThePlatform);
        gInAudioObjectID = 0;
        gOutAudioObjectID = 0;
    }

    void TearDown() override
    {
        if (machine != nullptr)
            machine->removeObserver (heardAfterThePlatform);

        platform::setMachine (nullptr);
    }

    bool waitForCount (Quor_CallbackEvent event, int count)
    {
        return pumpUntil ([&]
                          { return receiver.count (event) >= count; },
                          timeoutMs);
    }

    /** Waits until the device layer has been handed every arrival and removal of this many USB
        devices. The machine tells its observers in the order they came: once the recorder added
        after the platform has heard of a device, the HID manager's report of it waits on the
        message loop, and running what is posted hands it over. */
    bool waitUntilTheDeviceLayerWasTold (size_t arrivals, size_t removals)
    {
        return heardAfterThePlatform.waitFor ([&]
                                              { return heardAfterThePlatform.getAttached().size() >= arrivals && heardAfterThePlatform.getDetached().size() >= removals; }) &&
               runMessagesPostedSoFar (timeoutMs);
    }

    int countListedPelvanos()
    {
        const auto devices = listDevices();
        return (int) std::count_if (devices.begin(), devices.end(), [this] (platform::ObjectId device)
                                    {
                                        platform::PropertyValue name;
                                        return read (device, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, name) == 0 && std::get<std::string> (name) == "Pelvano"; });
    }

    RecordingEventReceiver receiver;
    MachineRecorder heardAfterThePlatform;
};

/** The Pelvano's USB device comes first, its sound card that many seconds later, as the kernel
    and udev make them. */
class LinuxMachineArrivalBeforeTheCard : public LinuxMachineUnderTheDeviceLayer,
                                         public ::testing::WithParamInterface<int>
{
};

TEST_P (LinuxMachineArrivalBeforeTheCard, BindsOnceTheCardIsUsableWithoutHoldingUpTheMessageLoop)
{
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    usb.unplugPelvano();
    alsa.removeCard ("pelvano");
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

    usb.plugPelvanoBeforeItsCard (AlsaRig::pelvanoCardIndex);

    // Waiting for the card is no reason to stop the panel: a binding attempt that sleeps a second
    // on the loop would.
    EXPECT_LT (longestStallOfTheMessageLoop (GetParam() * 1000), 500.0);
    EXPECT_EQ (receiver.count (DeviceArrived), 1) << "nothing to bind before the card is usable";

    alsa.restoreCard ("pelvano");
    usb.makeCardUsable();

    ASSERT_TRUE (waitForCount (DeviceArrived, 2));
    EXPECT_EQ (gOutAudioObjectID.load(), findDevice ("Pelvano"));
}

INSTANTIATE_TEST_SUITE_P (Delays, LinuxMachineArrivalBeforeTheCard, ::testing::Values (3, 10),
                          [] (const ::testing::TestParamInfo<int>& info)
                          { return "CardUsable" + std::to_string (info.param) + "sAfterItsUsbDevice"; });

TEST_F (LinuxMachineUnderTheDeviceLayer, BindsTheRigsPelvanoAndNotTheOtherCard)
{
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    EXPECT_EQ (gOutAudioObjectID.load(), findDevice ("Pelvano"));
    EXPECT_EQ (gInAudioObjectID.load(), gOutAudioObjectID.load());
}

TEST_F (LinuxMachineUnderTheDeviceLayer, ReportsAnotherProgramsVolumeChangeAsAPropertyChange)
{
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,-3dB" }), 0);
    EXPECT_TRUE (waitForCount (DevicePropertyChanged, 1));
}

TEST_F (LinuxMachineUnderTheDeviceLayer, StaysOnThePelvanoItBoundWhileASecondOneComesAndGoes)
{
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    const auto bound = gOutAudioObjectID.load();

    // Shared with the handler, which the receiver keeps after this body has ended.
    const auto boundAtEachRemoval = std::make_shared<std::vector<AudioObjectID>>();
    receiver.setHandler ([boundAtEachRemoval] (Quor_CallbackEvent event)
                         {
                             if (event == DeviceRemoved)
                                 boundAtEachRemoval->push_back (gOutAudioObjectID); });

    // As the kernel does: the card first, then the USB device with the card usable below it.
    // The machine reported the first one at the start, as an arrival.
    alsa.restoreCard ("twin");
    usb.plugTwinPelvano (AlsaRig::twinCardIndex);
    ASSERT_TRUE (waitUntilTheDeviceLayerWasTold (2, 0));
    EXPECT_EQ (countListedPelvanos(), 2);
    EXPECT_EQ (gOutAudioObjectID.load(), bound);

    // A disconnected card answers no more before its device files go.
    alsa.removeCard ("twin");
    usb.unplugTwinPelvano();
    ASSERT_TRUE (waitUntilTheDeviceLayerWasTold (2, 1));
    EXPECT_EQ (receiver.count (DeviceRemoved), 0);
    EXPECT_EQ (gOutAudioObjectID.load(), bound);

    alsa.removeCard ("pelvano");
    usb.unplugPelvano();
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

    EXPECT_EQ (receiver.count (DeviceArrived), 1);
    EXPECT_EQ (*boundAtEachRemoval, std::vector<AudioObjectID> { bound });
}

TEST_F (LinuxMachineUnderTheDeviceLayer, SeesThePelvanoLeaveAndComeBack)
{
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));

    usb.unplugPelvano();
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));
    EXPECT_EQ (gOutAudioObjectID.load(), 0u);

    usb.plugPelvano (AlsaRig::pelvanoCardIndex);
    ASSERT_TRUE (waitForCount (DeviceArrived, 2));
    EXPECT_EQ (gOutAudioObjectID.load(), findDevice ("Pelvano"));
}
} // namespace
