/*
 * Starts the Linux machine on a rig with two ALSA cards and questions it through Core Audio style
 * properties. The tests compare names, manufacturers, UIDs, stream layouts and error codes, then
 * take a card away and expect it to leave the list and the observers to hear of it. Reads return a
 * status and fill a variant, which the fixture's helpers unwrap.
 */
#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"

#include <cmath>

namespace
{
class LinuxMachineCards : public LinuxRigTest
{
protected:
    // A failed read is recorded and the test goes on. The placeholder then shows up in the
    // comparison, where std::get on the wrong alternative would throw.
    std::string readString (platform::ObjectId object, std::uint32_t selector)
    {
        platform::PropertyValue value;
        EXPECT_EQ (read (object, selector, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, value), 0);
        return std::holds_alternative<std::string> (value) ? std::get<std::string> (value) : "(unreadable)";
    }

    // The 999 marks a failed read. An empty vector could not, because it is the valid answer for a
    // card without streams in that scope, as the desk's input shows.
    std::vector<std::uint32_t> readStreams (platform::ObjectId object, std::uint32_t scope)
    {
        platform::PropertyValue value;
        EXPECT_EQ (read (object, kAudioDevicePropertyStreamConfiguration, scope, kAudioObjectPropertyElementMain, value), 0);
        return std::holds_alternative<platform::StreamConfiguration> (value) ? std::get<platform::StreamConfiguration> (value).channelsPerStream : std::vector<std::uint32_t> { 999 };
    }
};

TEST_F (LinuxMachineCards, ListsBothCardsOfTheAlsaConfigurationThoughNeitherIsAKernelCard)
{
    startMachine();

    const auto devices = listDevices();
    ASSERT_EQ (devices.size(), 2u);
    EXPECT_NE (findDevice ("Pelvano"), 0u);
    EXPECT_NE (findDevice ("Desk Speakers"), 0u);
}

TEST_F (LinuxMachineCards, TakesThePelvanosManufacturerFromItsUsbParentAndItsStreamsFromItsPcm)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    EXPECT_EQ (readString (pelvano, kAudioObjectPropertyManufacturer), "Quor Sound Systems");
    // The UID comes from the card's device path, here with card number 7. A card without a USB
    // parent gets its configuration name instead, as in the desk's alsa:desk.
    EXPECT_EQ (readString (pelvano, kAudioDevicePropertyDeviceUID), "alsa:/devices/1-1/card7");
    EXPECT_EQ (readStreams (pelvano, kAudioObjectPropertyScopeOutput), std::vector<std::uint32_t> { 8 });
    EXPECT_EQ (readStreams (pelvano, kAudioObjectPropertyScopeInput), std::vector<std::uint32_t> { 2 });
}

TEST_F (LinuxMachineCards, GivesACardWithoutAUsbParentNoManufacturerAndItsConfigurationNameAsUid)
{
    startMachine();
    const auto desk = findDevice ("Desk Speakers");
    ASSERT_NE (desk, 0u);

    // An empty manufacturer is still a successful read: readString also expects status 0.
    EXPECT_EQ (readString (desk, kAudioObjectPropertyManufacturer), "");
    EXPECT_EQ (readString (desk, kAudioDevicePropertyDeviceUID), "alsa:desk");
    EXPECT_EQ (readStreams (desk, kAudioObjectPropertyScopeOutput), std::vector<std::uint32_t> { 2 });
    EXPECT_TRUE (readStreams (desk, kAudioObjectPropertyScopeInput).empty());
}

TEST_F (LinuxMachineCards, KeepsACardsObjectIdFromOneListingToTheNext)
{
    startMachine();
    const auto first = listDevices();
    // Compares ids and their order. The second listing must not announce a change either, or
    // observers would look for new devices after a mere query.
    EXPECT_EQ (listDevices(), first);
    EXPECT_TRUE (recorder.changesOf (kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty());
}

TEST_F (LinuxMachineCards, AnswersLikeTheOtherMachinesForPropertiesItDoesNotHave)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    struct Case
    {
        platform::ObjectId object;
        std::uint32_t selector, scope, element;
        platform::Status expected;
    };

    // Volumes belong to output elements 1 to 8, so 0 and 9 test both edges, and the input scope
    // has none. Streams need a direction, so the global scope is refused. An id that does not
    // exist gives the bad object error even for a property that real devices have, while the
    // system object exists and merely lacks a name.
    const Case cases[] {
        { pelvano, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 3, kAudioHardwareUnknownPropertyError },
        { pelvano, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 0, kAudioHardwareUnknownPropertyError },
        { pelvano, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 9, kAudioHardwareUnknownPropertyError },
        { pelvano, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeInput, 1, kAudioHardwareUnknownPropertyError },
        { pelvano, kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeGlobal, 0, kAudioHardwareUnknownPropertyError },
        { pelvano, kAudioDevicePropertyPlayThru, kAudioObjectPropertyScopeOutput, 0, kAudioHardwareUnknownPropertyError },
        { 9999, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0, kAudioHardwareBadObjectError },
        { kAudioObjectSystemObject, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0, kAudioHardwareUnknownPropertyError },
    };

    for (const auto& c : cases)
    {
        platform::PropertyValue value;
        EXPECT_EQ (read (c.object, c.selector, c.scope, c.element, value), c.expected) << "selector " << c.selector << " element " << c.element;
    }

    EXPECT_EQ (machine->watchAudioObject (pelvano), 0);
    EXPECT_EQ (machine->watchAudioObject (9999), kAudioHardwareBadObjectError);
}

TEST_F (LinuxMachineCards, DropsACardThatVanishesDuringAWriteAndTellsTheListChanged)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    alsa.removeCard ("pelvano");

    // The write reports the lost card as a bad object, the same answer as for an id that never
    // existed.
    EXPECT_EQ (writeDecibels (pelvano, 3, -10.0f), kAudioHardwareBadObjectError);
    // Waits for the notice instead of checking once, as it may arrive after the write has
    // returned.
    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! recorder.changesOf (kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty(); }));
    EXPECT_EQ (findDevice ("Pelvano"), 0u);
    EXPECT_NE (findDevice ("Desk Speakers"), 0u);
    // The old id no longer reads as a level: the helper gives NaN, not a stale value.
    EXPECT_TRUE (std::isnan (readDecibels (pelvano, 3)));
}

TEST_F (LinuxMachineCards, NoticesACardVanishingThroughItsMixerEvents)
{
    startMachine();
    ASSERT_NE (findDevice ("Pelvano"), 0u);

    alsa.removeCard ("pelvano");

    // Nothing reads or writes the card between its removal and this wait, so the notice must come
    // from the machine's own watching. Listing the devices earlier could hide a missing event by
    // finding the loss itself.
    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! recorder.changesOf (kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty(); }));
    EXPECT_EQ (listDevices().size(), 1u);
}
} // namespace
