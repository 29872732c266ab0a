#include "device/RegisterDeviceCallBacksMac.h"
#include "platform/MachineSelection.h"
#include "support/LinuxRigTest.h"
#include "support/MessageLoop.h"
#include "support/RecordingEventReceiver.h"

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

    RecordingEventReceiver receiver;
};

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
