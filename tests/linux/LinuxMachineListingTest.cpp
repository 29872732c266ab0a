/*
 * Holds the machine's first listing of the sound cards at a gate and checks what it reports of the
 * USB interface meanwhile and afterwards. The gate is closed before the machine starts and the
 * extra observer is added while it is still closed, so no arrival of the Pelvano is missed. An
 * arrival must come after the card is listed, an interface unplugged meanwhile must leave nothing
 * behind, and a machine being destroyed must report no arrival.
 */
#include "platform/CoreAudio.h"
#include "support/Eventually.h"
#include "support/LinuxRigTest.h"

#include <mutex>
#include <thread>

namespace
{
bool isPelvano (const platform::UsbDevice& device)
{
    // Ids and name must all match. Comparing with an optional lets a device without a product name
    // come out as unequal instead of being dereferenced.
    return device.vendorId == 0x2F1A && device.productId == 0x0108 && device.product == std::optional<std::string> ("Pelvano");
}

/** At each arrival, whether the interface's card is in the machine's list then: what a binding
    made at the arrival finds. */
class CardAtArrival final : public platform::Machine::Observer
{
public:
    explicit CardAtArrival (std::function<bool()> isCardListedToUse) :
        isCardListed (std::move (isCardListedToUse))
    {
    }

    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>&) override {}
    void usbDeviceDetached (const platform::UsbDevice&) override {}
    void powerMessageSent (platform::PowerMessage, std::intptr_t) override {}

    void usbDeviceAttached (const platform::UsbDevice& device) override
    {
        if (! isPelvano (device))
            return;

        // Asked before taking the lock, so that the lock is not held during a call into the
        // machine.
        const auto listed = isCardListed();
        const std::lock_guard<std::mutex> guard (lock);
        looks.push_back (listed);
    }

    std::vector<bool> getLooks() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return looks;
    }

private:
    std::function<bool()> isCardListed;
    mutable std::mutex lock;
    std::vector<bool> looks;
};

/** The machine's first listing of the cards made slow: every opening of the Pelvano's card
    waits until the test lets it through. */
class LinuxMachineFirstListing : public LinuxRigTest
{
protected:
    ~LinuxMachineFirstListing() override
    {
        // A listing still at the gate after a failed test must be let through first. The observer
        // is a member of this class and goes before the base's members do, so it is removed here
        // while the machine still has it.
        alsa.openGate ("pelvano");

        if (machine != nullptr)
            machine->removeObserver (cardAtArrival);
    }

    void startSlowly()
    {
        alsa.closeGate ("pelvano");
        startMachine().addObserver (cardAtArrival);
    }

    /** Events are handled in order: once a device plugged last is reported, all before it are. */
    bool waitUntilHandled()
    {
        usb.plugOtherDevice();
        return recorder.waitFor ([this]
                                 {
                                     const auto attached = recorder.getAttached();
                                     return std::any_of (attached.begin(), attached.end(), [] (const platform::UsbDevice& device)
                                                         { return ! isPelvano (device); }); });
    }

    std::size_t countPelvanos (const std::vector<platform::UsbDevice>& devices)
    {
        return (std::size_t) std::count_if (devices.begin(), devices.end(), isPelvano);
    }

    CardAtArrival cardAtArrival { [this]
                                  { return findDevice ("Pelvano") != 0; } };
};

TEST_F (LinuxMachineFirstListing, ReportsTheInterfaceThereAtTheStartOnlyOnceItsCardIsListed)
{
    startSlowly();
    EXPECT_EQ (countPelvanos (machine->getUsbDevices()), 0u);

    alsa.openGate ("pelvano");

    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return countPelvanos (recorder.getAttached()) == 1; }));
    // The recorder and this observer are told separately, so one having the arrival does not mean
    // the other has it yet.
    ASSERT_TRUE (linuxtest::eventually ([this]
                                        { return ! cardAtArrival.getLooks().empty(); }));
    EXPECT_EQ (cardAtArrival.getLooks(), std::vector<bool> { true });
    EXPECT_EQ (countPelvanos (machine->getUsbDevices()), 1u);
}

TEST_F (LinuxMachineFirstListing, LeavesNoTraceOfAnInterfaceUnpluggedWhileTheListingRuns)
{
    startSlowly();
    usb.unplugPelvano();
    alsa.openGate ("pelvano");

    ASSERT_TRUE (waitUntilHandled());
    // Either outcome is right: no report at all, 0 and 0, or an arrival matched by a removal, 1
    // and 1.
    EXPECT_EQ (countPelvanos (recorder.getAttached()), countPelvanos (recorder.getDetached()));
    EXPECT_EQ (countPelvanos (machine->getUsbDevices()), 0u);
}

TEST_F (LinuxMachineFirstListing, AQuitDuringTheListingReportsNothingMore)
{
    startSlowly();
    const std::weak_ptr<platform::LinuxMachine> quitting = machine;

    // The gate opens once the machine's last owner has let go of it, while its destructor runs.
    std::thread opener ([this, quitting]
                        {
                            while (! quitting.expired())
                                std::this_thread::yield();

                            alsa.openGate ("pelvano"); });

    // Has to happen before the reset, as the fixture's destructor skips it once the machine is
    // null.
    machine->removeObserver (cardAtArrival);
    machine.reset();
    opener.join();

    EXPECT_TRUE (recorder.getAttached().empty());
}
} // namespace
