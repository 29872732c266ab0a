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
        gInAudioObjectID = 0;
        gOutAudioObjectID = 0;
    }

    void TearDown() override
    {
        platform::setMachine (nullptr);
    }

    bool waitForCount (Quor_CallbackEvent event, int count)
    {
        return pumpUntil ([&]
                          { return receiver.count (event) >= count; },
                          timeoutMs);
    }

    int countPelvanosOnTheBus()
    {
        const auto devices = machine->getUsbDevices();
        return (int) std::count_if (devices.begin(), devices.end(), [] (const platform::UsbDevice& device)
                                    { return device.product == "Pelvano"; });
    }

    RecordingEventReceiver receiver;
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
    constexpr int twinCardIndex = 8;
    registerDeviceCallbacks();
    ASSERT_TRUE (waitForCount (DeviceArrived, 1));
    const auto bound = gOutAudioObjectID.load();

    std::vector<AudioObjectID> boundAtEachRemoval;
    receiver.setHandler ([&] (Quor_CallbackEvent event)
                         {
                             if (event == DeviceRemoved)
                                 boundAtEachRemoval.push_back (gOutAudioObjectID); });

    usb.plugTwinPelvano (twinCardIndex);
    ASSERT_TRUE (pumpUntil ([this]
                            { return countPelvanosOnTheBus() == 2; },
                            timeoutMs));
    usb.unplugTwinPelvano();

    // The machine reports in order: once the bound one's removal is seen, the twin's came before.
    usb.unplugPelvano();
    ASSERT_TRUE (waitForCount (DeviceRemoved, 1));

    EXPECT_EQ (receiver.count (DeviceArrived), 1);
    EXPECT_EQ (boundAtEachRemoval, std::vector<AudioObjectID> { bound });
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
