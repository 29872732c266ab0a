#include "ServedSimulator.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "platform/CoreAudio.h"
#include "platform/UnixSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace
{
using platform::HwControl;

std::string frameOf (const std::string& payload)
{
    const auto length = (std::uint32_t) payload.size();
    return std::string (reinterpret_cast<const char*> (&length), sizeof (length)) + payload;
}

std::string lengthOnly (std::uint32_t length)
{
    return std::string (reinterpret_cast<const char*> (&length), sizeof (length));
}

platform::Request control (HwControl::Action action, std::uint32_t channel = 0, float decibels = 0.0f)
{
    platform::Request request;
    request.type = platform::MessageType::control;
    request.control.action = action;
    request.control.channel = channel;
    request.control.decibels = decibels;
    return request;
}

/** True when the server closes the connection: the read sees the end, not more data. */
bool serverHangsUp (int fd)
{
    return ServedSimulator::waitFor ([fd]
                                     {
                                         char byte = 0;
                                         return ::recv (fd, &byte, 1, MSG_DONTWAIT) == 0; });
}

class Simulator : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (simulator.start()); }

    std::optional<platform::Reply> ask (const platform::Request& request)
    {
        return platform::RemoteMachine::request (simulator.getSocketPath(), request);
    }

    std::vector<float> volumes() { return simulator.getMachine().findAudioDevice (simulator.pelvanoObject())->outputVolumesDb; }

    ServedSimulator simulator;
};

TEST_F (Simulator, AControlChangesTheInterfaceAsAnotherProgramWould)
{
    const auto reply = ask (control (HwControl::Action::volume, 5, -20.0f));

    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
    EXPECT_EQ (volumes()[4], -20.0f);
    EXPECT_EQ (simulator.getMachine().countWrites (kAudioDevicePropertyVolumeDecibels), 0);
}

TEST_F (Simulator, StatusDescribesTheInterfaceAsJson)
{
    ask (control (HwControl::Action::volume, 3, -63.5f));
    const auto reply = ask (control (HwControl::Action::status));

    ASSERT_TRUE (reply.has_value());
    const auto status = juce::JSON::parse (reply->text);
    EXPECT_TRUE ((bool) status["present"]);
    EXPECT_EQ ((double) status["rate"], 48000.0);
    EXPECT_EQ ((double) status["volume_db"][2], -63.5);
    EXPECT_EQ (status["level"].size(), 8);
    EXPECT_EQ (status["signal"].toString(), "music");
}

TEST_F (Simulator, UnpluggingRemovesTheInterfaceAndPluggingBringsItBackWithItsSettings)
{
    ask (control (HwControl::Action::volume, 1, -30.0f));
    ask (control (HwControl::Action::unplug));

    EXPECT_EQ (simulator.pelvanoObject(), 0u);
    EXPECT_TRUE (simulator.getMachine().getUsbDevices().empty());
    EXPECT_NE (ask (control (HwControl::Action::volume, 1, -10.0f))->status, 0);

    ask (control (HwControl::Action::plug));

    ASSERT_NE (simulator.pelvanoObject(), 0u);
    EXPECT_EQ (simulator.getMachine().getUsbDevices().size(), 1u);
    EXPECT_EQ (volumes()[0], -30.0f);
}

TEST_F (Simulator, ARefusedControlChangesNothingAndKeepsTheConnection)
{
    const auto fd = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (fd.isValid());

    for (const auto& [channel, decibels] : { std::pair { 9u, 0.0f }, std::pair { 0u, 0.0f }, std::pair { 1u, 6.0f }, std::pair { 1u, NAN } })
    {
        ASSERT_TRUE (platform::writeFrame (fd.get(), platform::encode (control (HwControl::Action::volume, channel, decibels))));
        const auto reply = platform::decodeReply (platform::readFrame (fd.get(), 5000).value_or (""));
        ASSERT_TRUE (reply.has_value());
        EXPECT_NE (reply->status, 0);
    }

    EXPECT_EQ (volumes(), std::vector<float> (8, 0.0f));
}

//==============================================================================
struct HostileMessage
{
    const char* what;
    std::string bytes;
};

class HostileMessages : public Simulator,
                        public ::testing::WithParamInterface<HostileMessage>
{
};

TEST_P (HostileMessages, DropTheConnectionChangeNothingAndTheSimulatorKeepsServing)
{
    const auto fd = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (fd.isValid());
    ::send (fd.get(), GetParam().bytes.data(), GetParam().bytes.size(), MSG_NOSIGNAL);

    EXPECT_TRUE (serverHangsUp (fd.get()));
    EXPECT_EQ (volumes(), std::vector<float> (8, 0.0f));
    EXPECT_EQ (simulator.getMachine().getUsbDevices().size(), 1u);

    const auto reply = ask (control (HwControl::Action::volume, 2, -6.0f));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
}

const std::string volumeRequest = platform::encode (control (HwControl::Action::volume, 1, -40.0f));

platform::Request subscription()
{
    platform::Request request;
    request.type = platform::MessageType::subscribe;
    return request;
}

INSTANTIATE_TEST_SUITE_P (
    Simulator, HostileMessages,
    ::testing::Values (
        HostileMessage { "garbage", "GET / HTTP/1.0\r\n\r\n" },
        HostileMessage { "an empty frame", lengthOnly (0) },
        HostileMessage { "a frame larger than allowed", lengthOnly ((std::uint32_t) platform::maxFrameBytes + 1) + std::string (64, 'x') },
        HostileMessage { "a header cut short", lengthOnly (20).substr (0, 2) },
        HostileMessage { "a request cut short", frameOf (volumeRequest).substr (0, 12) },
        HostileMessage { "a request with a byte too many", frameOf (volumeRequest + "x") },
        HostileMessage { "an unknown message", frameOf ("\x7f") },
        HostileMessage { "a reply sent to the simulator", frameOf (platform::encode (platform::Reply {})) },
        HostileMessage { "a subscriber that talks", frameOf (platform::encode (subscription())) + frameOf (volumeRequest) }),
    [] (const auto& info)
    { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });
} // namespace
