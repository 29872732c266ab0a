/*
 * Checks the machine's list of USB devices and its reports of arrivals and removals, with the rig
 * plugging and unplugging them. Devices there at the start arrive in the recorder like later ones,
 * so each test waits for them before it goes on. A replugged interface must also bring back its
 * sound card and the card's USB identity.
 */
#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"

namespace
{
using LinuxMachineUsb = LinuxRigTest;

bool isPelvano (const platform::UsbDevice& device)
{
    // The optional is compared whole, so a device without a product name is simply no match.
    return device.vendorId == 0x2F1A && device.productId == 0x0108 && device.product == std::optional<std::string> ("Pelvano");
}

/** The devices there at the start are reported as arrivals once the cards are listed. */
bool waitForDevicesAtTheStart (const MachineRecorder& recorder, std::size_t count)
{
    return recorder.waitFor ([&recorder, count]
                             { return recorder.getAttached().size() == count; });
}

TEST_F (LinuxMachineUsb, ListsTheUsbDevicesUdevHasWithTheirIdsAndProduct)
{
    // Plugged before the start, so both devices count among those there at the start.
    usb.plugOtherDevice();
    startMachine();
    ASSERT_TRUE (waitForDevicesAtTheStart (recorder, 2));

    const auto devices = machine->getUsbDevices();
    ASSERT_EQ (devices.size(), 2u);
    // The order of the list is left open, so the Pelvano is counted and not looked for at a fixed
    // place.
    EXPECT_EQ (std::count_if (devices.begin(), devices.end(), isPelvano), 1);
    EXPECT_NE (devices[0].busId, devices[1].busId);
}

TEST_F (LinuxMachineUsb, ReportsARemovalWithWhatWasReadAtTheArrival)
{
    startMachine();
    ASSERT_TRUE (waitForDevicesAtTheStart (recorder, 1));
    const auto before = machine->getUsbDevices();
    ASSERT_EQ (before.size(), 1u);

    usb.unplugPelvano();

    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getDetached().size() == 1; }));
    // The device is gone by now, so its ids, name and bus id must come from what the machine kept
    // from the arrival; the bus id ties both reports to one device.
    const auto detached = recorder.getDetached().front();
    EXPECT_TRUE (isPelvano (detached));
    EXPECT_EQ (detached.busId, before.front().busId);
    EXPECT_TRUE (machine->getUsbDevices().empty());
}

TEST_F (LinuxMachineUsb, ReportsAnArrivalAndTheSoundCardItBrings)
{
    startMachine();
    ASSERT_TRUE (waitForDevicesAtTheStart (recorder, 1));
    usb.unplugPelvano();
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getDetached().size() == 1; }));
    // Counted before the replug, so that the wait below ends on a list change later than this
    // point.
    const auto listChanges = recorder.changesOf (kAudioObjectSystemObject, kAudioHardwarePropertyDevices).size();

    usb.plugPelvano (AlsaRig::pelvanoCardIndex);

    // The arrival from the start counts too, which makes 2.
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return recorder.getAttached().size() == 2; }));
    EXPECT_TRUE (isPelvano (recorder.getAttached().back()));
    EXPECT_EQ (machine->getUsbDevices().size(), 1u);

    // The card's place in sysfs came back with it, and with it the card's USB identity.
    EXPECT_TRUE (recorder.waitFor ([this, listChanges]
                                   { return recorder.changesOf (kAudioObjectSystemObject, kAudioHardwarePropertyDevices).size() > listChanges; }));
    platform::PropertyValue value;
    ASSERT_EQ (read (findDevice ("Pelvano"), kAudioObjectPropertyManufacturer, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::string> (value), "Quor Sound Systems");
}
} // namespace
