/*
 * Checks the byte format spoken between the panel and the simulator, in both directions. Requests,
 * replies and events are encoded, decoded and compared with what was sent. A second group takes
 * well-formed requests, spoils them in one place or cuts them, and expects the decoder to return
 * nothing at all. Those cases count on fixed byte positions, so a change to the layout of a
 * request means changing the positions here too.
 */
#include "machines/simulator-link/HwProtocol.h"
#include "platform/CoreAudio.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
using platform::MessageType;

// Each field gets a value of its own, so a decoder that mixed up the object, the scope and the
// element would show. Channel 3 is the element of the address.
platform::Request setPropertyRequest (platform::PropertyValue value)
{
    platform::Request request;
    request.type = MessageType::setProperty;
    request.object = 41;
    request.address = { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 3 };
    request.value = std::move (value);
    return request;
}

// Takes the payload by value, so the well-formed message that the caller passes stays as it was.
// The position must lie inside the payload.
std::string withByte (std::string payload, std::size_t at, char byte)
{
    payload[at] = byte;
    return payload;
}

// Copies the four bytes as they lie in this computer's memory, so the spoiled messages carry their
// counts in the host's byte order.
std::string encodedCount (std::uint32_t count)
{
    return std::string (reinterpret_cast<const char*> (&count), sizeof (count));
}

class EveryValueKind : public ::testing::TestWithParam<platform::PropertyValue>
{
};

TEST_P (EveryValueKind, SurvivesTheTripThroughASetPropertyRequest)
{
    const auto sent = setPropertyRequest (GetParam());
    const auto received = platform::decodeRequest (platform::encode (sent));

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->type, MessageType::setProperty);
    EXPECT_EQ (received->object, 41u);
    EXPECT_TRUE (received->address == sent.address);
    // The index shows only that the same kind of value arrived. Comparing the two encodings below
    // compares its contents as well, without needing an equality operator for each kind.
    EXPECT_EQ (received->value.index(), GetParam().index());
    EXPECT_EQ (platform::encode (*received), platform::encode (sent));
}

INSTANTIATE_TEST_SUITE_P (Protocol, EveryValueKind,
                          ::testing::Values (platform::PropertyValue (platform::ObjectList { { 40, 41 } }),
                                             platform::PropertyValue (std::string ("Pelvano")),
                                             platform::PropertyValue (96000.0),
                                             platform::PropertyValue (-20.5f),
                                             platform::PropertyValue (std::uint32_t (1)),
                                             platform::PropertyValue (platform::StreamConfiguration { { 8 } }),
                                             platform::PropertyValue (platform::StreamFormat { 48000.0, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16 })));

TEST (Protocol, AReplyCarriesItsStatusValueDevicesLevelsAndText)
{
    platform::Reply sent;
    sent.status = kAudioHardwareBadObjectError;
    sent.value = platform::PropertyValue (-63.5f);
    sent.usbDevices.push_back ({ 7, 0x2F1A, 0x0108, std::string ("Pelvano") });
    // A device with none of its optional fields must come back with them still absent, and not as
    // zeros or an empty name.
    sent.usbDevices.push_back ({ 8, std::nullopt, std::nullopt, std::nullopt });
    // The -1 shows that the levels travel as signed bytes.
    sent.levels = { 0, 12, 123, -1 };
    sent.text = "{\"present\": true}";

    const auto received = platform::decodeReply (platform::encode (sent));

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->status, kAudioHardwareBadObjectError);
    ASSERT_TRUE (received->value.has_value());
    EXPECT_EQ (std::get<float> (*received->value), -63.5f);
    ASSERT_EQ (received->usbDevices.size(), 2u);
    EXPECT_EQ (received->usbDevices[0].product, std::optional<std::string> ("Pelvano"));
    EXPECT_EQ (received->usbDevices[0].vendorId, std::optional<std::int32_t> (0x2F1A));
    EXPECT_FALSE (received->usbDevices[1].product.has_value());
    EXPECT_EQ (received->levels, sent.levels);
    EXPECT_EQ (received->text, sent.text);
}

TEST (Protocol, EventsOfEveryKindArriveAsTheyWereSent)
{
    platform::Event changed;
    changed.type = MessageType::audioPropertiesChanged;
    changed.object = 41;
    changed.addresses = { { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain } };

    platform::Event attached;
    attached.type = MessageType::usbDeviceAttached;
    attached.device = { 3, 0x2F1A, 0x0108, std::string ("Pelvano") };

    platform::Event power;
    power.type = MessageType::powerMessageSent;
    power.message = platform::PowerMessage::systemWillSleep;
    power.requestId = 12;

    // The three events fill different fields, and comparing encodings checks them all in one loop.
    for (const auto& sent : { changed, attached, power })
    {
        const auto received = platform::decodeEvent (platform::encode (sent));
        ASSERT_TRUE (received.has_value());
        EXPECT_EQ (received->type, sent.type);
        EXPECT_EQ (platform::encode (*received), platform::encode (sent));
    }

    // Two encodings would also be equal if a field were left out of both, so one field of the
    // power event and one of the attached device are read directly.
    EXPECT_EQ (platform::decodeEvent (platform::encode (power))->message, platform::PowerMessage::systemWillSleep);
    EXPECT_EQ (platform::decodeEvent (platform::encode (attached))->device.busId, 3u);
}

//==============================================================================
struct BadPayload
{
    const char* what;
    std::string payload;
};

class BadRequests : public ::testing::TestWithParam<BadPayload>
{
};

TEST_P (BadRequests, AreRefusedWhole)
{
    EXPECT_FALSE (platform::decodeRequest (GetParam().payload).has_value());
}

// The well-formed message from which most of the bad ones are cut. Its value is a string, so a
// length count and then the four characters of "name" end it.
const std::string goodSet = platform::encode (setPropertyRequest (std::string ("name")));

platform::Request controlRequest()
{
    platform::Request request;
    request.type = MessageType::control;
    request.control.action = platform::HwControl::Action::volume;
    return request;
}

// The control message ends with a flag byte and then a signal byte, which the cases below reach by
// counting back from its end.
const std::string goodControl = platform::encode (controlRequest());

// The type takes byte 0, the object bytes 1 to 4 and the three address fields bytes 5 to 16. The
// kind of value is therefore byte 17, and a string's count starts at byte 18. One case claims 1000
// characters but brings four; the next brings every byte it claims, so only the limit on string
// length can refuse it.
INSTANTIATE_TEST_SUITE_P (
    Protocol, BadRequests,
    ::testing::Values (
        BadPayload { "empty", "" },
        BadPayload { "unknown type", std::string (1, '\x7f') },
        BadPayload { "a reply sent as a request", platform::encode (platform::Reply {}) },
        BadPayload { "an event sent as a request", std::string (1, (char) MessageType::usbDeviceAttached) },
        BadPayload { "truncated", goodSet.substr (0, goodSet.size() - 1) },
        BadPayload { "a byte too many", goodSet + "x" },
        BadPayload { "unknown value kind", withByte (goodSet, 17, '\x09') },
        BadPayload { "string longer than the message", goodSet.substr (0, 18) + encodedCount (1000) + "name" },
        BadPayload { "string longer than allowed", goodSet.substr (0, 18) + encodedCount (platform::maxStringBytes + 1) + std::string (platform::maxStringBytes + 1, 'x') },
        BadPayload { "list longer than allowed", goodSet.substr (0, 17) + '\0' + encodedCount (platform::maxListEntries + 1) },
        BadPayload { "unknown control", withByte (goodControl, 1, '\x33') },
        BadPayload { "unknown signal", withByte (goodControl, goodControl.size() - 1, '\x07') },
        BadPayload { "flag neither 0 nor 1", withByte (goodControl, goodControl.size() - 2, '\x02') }),
    [] (const auto& info)
    {
    // Test names may hold only letters, digits and underscores: "flag neither 0 nor 1" becomes
    // "flag_neither_0_nor_1".
    auto name = juce::String (info.param.what).replaceCharacter (' ', '_');
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
    });
} // namespace
