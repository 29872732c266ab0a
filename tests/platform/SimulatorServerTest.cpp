/*
 * Drives a served simulator over its real socket and checks what it answers, what it changes and
 * when it hangs up. Simple cases send one request through ask and then look at the machine
 * directly, in the same process, so the answer and its effect are checked apart. Others hold a raw
 * descriptor and write frames or broken bytes by hand, because there the fate of the connection
 * matters. The last group starts servers in folders of different kinds and compares each folder
 * before and after. Effects that arrive in the server's own time are polled for with waitFor.
 */
#include "MachineRecorder.h"
#include "ServedSimulator.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "platform/CoreAudio.h"
#include "platform/UnixSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using platform::HwControl;

// Puts a four-byte length in the host's byte order before the payload, so a payload of one byte
// makes a frame of five.
std::string frameOf (const std::string& payload)
{
    const auto length = (std::uint32_t) payload.size();
    return std::string (reinterpret_cast<const char*> (&length), sizeof (length)) + payload;
}

// A header alone, promising bytes that do not follow unless the caller appends them.
std::string lengthOnly (std::uint32_t length)
{
    return std::string (reinterpret_cast<const char*> (&length), sizeof (length));
}

// Builds a control request; actions that need no channel or level leave both at zero.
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
    // With MSG_DONTWAIT, recv gives -1 while nothing has arrived, so the polling goes on, and 0
    // only at the end of the stream. Bytes that do arrive are consumed and thrown away one per
    // round, so use this only when no further reply is wanted.
    return ServedSimulator::waitFor ([fd]
                                     {
                                         char byte = 0;
                                         return ::recv (fd, &byte, 1, MSG_DONTWAIT) == 0; });
}

/** True once the server has closed the connection, without reading what waits on it. */
bool serverHungUp (int fd)
{
    // POLLRDHUP is raised at the peer's close even when unread data is queued, where recv would
    // hand out that data first. The zero timeout makes this a look at the present moment, not a
    // wait.
    pollfd end { fd, POLLRDHUP, 0 };
    return ::poll (&end, 1, 0) == 1 && (end.revents & (POLLHUP | POLLRDHUP)) != 0;
}

platform::Request subscription()
{
    platform::Request request;
    request.type = platform::MessageType::subscribe;
    return request;
}

// Starts a server of its own for each test, without a quit callback, so no settings carry over
// from one test to the next.
class Simulator : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (simulator.start()); }

    std::optional<platform::Reply> ask (const platform::Request& request)
    {
        return platform::RemoteMachine::request (simulator.getSocketPath(), request);
    }

    // Needs the interface to be plugged in, because the device found is dereferenced without a
    // check. Index 0 holds channel 1.
    std::vector<float> volumes() { return simulator.getMachine().findAudioDevice (simulator.pelvanoObject())->outputVolumesDb; }

    ServedSimulator simulator;
};

TEST_F (Simulator, AControlChangesTheInterfaceAsAnotherProgramWould)
{
    const auto reply = ask (control (HwControl::Action::volume, 5, -20.0f));

    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
    // Requests count channels from 1 and the vector from 0, so channel 5 is found at index 4.
    EXPECT_EQ (volumes()[4], -20.0f);
}

TEST_F (Simulator, StatusDescribesTheInterfaceAsJson)
{
    ask (control (HwControl::Action::volume, 3, -63.5f));
    const auto reply = ask (control (HwControl::Action::status));

    ASSERT_TRUE (reply.has_value());
    const auto status = juce::JSON::parse (reply->text);
    EXPECT_TRUE ((bool) status["present"]);
    EXPECT_EQ ((double) status["rate"], 48000.0);
    // -63.5 has an exact binary form, so it can be compared for equality after passing through
    // float, JSON and double.
    EXPECT_EQ ((double) status["volume_db"][2], -63.5);
    EXPECT_EQ (status["level"].size(), 8);
    EXPECT_EQ (status["signal"].toString(), "music");
}

TEST_F (Simulator, UnpluggingRemovesTheInterfaceAndPluggingBringsItBackWithItsSettings)
{
    ask (control (HwControl::Action::volume, 1, -30.0f));
    ask (control (HwControl::Action::unplug));

    // pelvanoObject gives 0 when no device of that name is found.
    EXPECT_EQ (simulator.pelvanoObject(), 0u);
    EXPECT_TRUE (simulator.getMachine().getUsbDevices().empty());
    EXPECT_NE (ask (control (HwControl::Action::volume, 1, -10.0f))->status, 0);

    ask (control (HwControl::Action::plug));

    // This must hold before volumes is called below, which would otherwise dereference a missing
    // device.
    ASSERT_NE (simulator.pelvanoObject(), 0u);
    EXPECT_EQ (simulator.getMachine().getUsbDevices().size(), 1u);
    EXPECT_EQ (volumes()[0], -30.0f);
}

TEST_F (Simulator, ARefusedControlChangesNothingAndKeepsTheConnection)
{
    const auto fd = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (fd.isValid());

    // The interface has eight channels, so 9 lies just above the range and 0 just below it. The
    // other two name a valid channel with a bad level: 6 dB is too loud, and NaN compares false
    // with every bound, so a plain range check can let it through.
    for (const auto& [channel, decibels] : { std::pair { 9u, 0.0f }, std::pair { 0u, 0.0f }, std::pair { 1u, 6.0f }, std::pair { 1u, NAN } })
    {
        ASSERT_TRUE (platform::writeFrame (fd.get(), platform::encode (control (HwControl::Action::volume, channel, decibels))));
        // All four requests use the one descriptor, so a reply to the second and later ones also
        // shows that the refusal before it did not close the connection.
        const auto reply = platform::decodeReply (platform::readFrame (fd.get(), 5000).value_or (""));
        ASSERT_TRUE (reply.has_value());
        EXPECT_NE (reply->status, 0);
    }

    EXPECT_EQ (volumes(), std::vector<float> (8, 0.0f));
}

TEST_F (Simulator, RefusesQuitWhenItRunsInsideAnotherProgramAndKeepsServing)
{
    // The fixture passes no onQuit to start, and without one a quit is refused.
    const auto reply = ask (control (HwControl::Action::quit));

    ASSERT_TRUE (reply.has_value());
    EXPECT_NE (reply->status, 0);
    EXPECT_EQ (ask (control (HwControl::Action::status)).value_or (platform::Reply {}).status, 0);
}

TEST (SimulatorQuit, AnswersThenHangsUpAndTellsItsOwnerOnce)
{
    ServedSimulator simulator;
    // Atomic because the callback need not run on the thread that reads the count.
    std::atomic<int> quits { 0 };
    ASSERT_TRUE (simulator.start ([&quits]
                                  { ++quits; }));

    const auto fd = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (fd.isValid());
    ASSERT_TRUE (platform::writeFrame (fd.get(), platform::encode (control (HwControl::Action::quit))));

    // The reply is read before the hang-up is checked, since serverHangsUp would swallow its
    // bytes.
    const auto reply = platform::decodeReply (platform::readFrame (fd.get(), 5000).value_or (""));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
    EXPECT_TRUE (serverHangsUp (fd.get()));
    // The callback may come after the connection has closed, so the count is polled for.
    EXPECT_TRUE (ServedSimulator::waitFor ([&quits]
                                           { return quits == 1; }));
}

TEST_F (Simulator, TakesNoConnectionBeyondItsCapAndTakesOneAgainWhenAnotherEnds)
{
    std::vector<platform::ScopedFd> held;

    for (int i = 0; i < platform::SimulatorServer::maxConnections; ++i)
        held.push_back (platform::connectToSocket (simulator.getSocketPath()));

    // A connect can succeed before the server has accepted the connection, so the test waits until
    // all of them are counted. Otherwise the next one might still fit under the cap.
    ASSERT_TRUE (ServedSimulator::waitFor ([this]
                                           { return simulator.countConnections() == platform::SimulatorServer::maxConnections; }));

    const auto beyond = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (beyond.isValid()) << "the system takes the connection for the simulator";
    EXPECT_TRUE (serverHangsUp (beyond.get()));
    EXPECT_FALSE (ask (control (HwControl::Action::status)).has_value());

    ASSERT_TRUE (platform::writeFrame (held.front().get(), platform::encode (control (HwControl::Action::status))));
    EXPECT_TRUE (platform::readFrame (held.front().get(), 5000).has_value()) << "a connection within the cap is still served";

    // Dropping the descriptor closes it, but the server notices in its own time, so the request
    // below is repeated until one is answered.
    held.pop_back();
    EXPECT_TRUE (ServedSimulator::waitFor ([this]
                                           { return ask (control (HwControl::Action::status)).has_value(); }));
}

TEST_F (Simulator, DropsASubscriberThatStopsReadingAndKeepsStreamingToOneThatReads)
{
    const auto stalled = platform::connectToSocket (simulator.getSocketPath());
    ASSERT_TRUE (platform::writeFrame (stalled.get(), platform::encode (subscription())));
    // Reading the reply shows that the subscription was handled before any change is made. Nothing
    // more is read from this descriptor, so later events pile up in its buffers.
    ASSERT_TRUE (platform::readFrame (stalled.get(), 5000).has_value());

    const auto reader = platform::RemoteMachine::connect (simulator.getSocketPath());
    ASSERT_NE (reader, nullptr);
    MachineRecorder recorder;
    reader->addObserver (recorder);

    // Another program moves a fader to and fro, each move once the reader has seen the last one,
    // until the simulator gives up on the subscriber that does not read.
    const auto pelvano = simulator.pelvanoObject();
    // An even count sets -1 dB and an odd one 0 dB, starting from 0 dB, so each step is a real
    // change and not a repeat of the present value.
    auto changes = 0;
    // A full minute, as it takes many small events to fill the socket's buffers; the limit keeps
    // the loop finite if the server never hangs up.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    while (! serverHungUp (stalled.get()) && juce::Time::getMillisecondCounter() < deadline)
    {
        // Taken before the change is made. Taken after it, the count might already include the new
        // event, and the wait would then look for one more that never comes.
        const int seen = recorder.propertyChanges;
        simulator.getMachine().setOutputVolumeDb (pelvano, 1, (changes++ % 2 == 0) ? -1.0f : 0.0f);
        ASSERT_TRUE (ServedSimulator::waitFor ([&]
                                               { return recorder.propertyChanges > seen; }));
    }

    EXPECT_TRUE (serverHungUp (stalled.get())) << "after " << changes << " changes";

    // A change of another property, made after the stalled subscriber is gone, shows that the
    // reader's stream survived the drop.
    simulator.getMachine().setNominalRate (pelvano, 96000.0);
    EXPECT_TRUE (ServedSimulator::waitFor ([&]
                                           { return recorder.sawChangeOf (kAudioDevicePropertyNominalSampleRate); }));
    EXPECT_EQ (recorder.detached, 0);
    // The recorder is declared after the reader and so destroyed before it; it has to be
    // unregistered while it still exists.
    reader->removeObserver (recorder);
}

//==============================================================================
struct HostileMessage
{
    // Also becomes the test's name, with spaces turned into underscores, since GoogleTest takes
    // only letters, digits and underscores there. It must therefore differ between the cases.
    const char* what;
    // Sent just as it stands, so it has to include the length header wherever the case calls for
    // one.
    std::string bytes;
};

class HostileMessages : public Simulator,
                        public ::testing::WithParamInterface<HostileMessage>
{
};

TEST_P (HostileMessages, DropTheConnectionChangeNothingAndTheSimulatorKeepsServing)
{
    const auto fd = platform::connectToSocket (simulator.getSocketPath());
    // MSG_NOSIGNAL makes a send on a connection that the server has already closed return an
    // error, where a SIGPIPE would end the whole test program.
    ASSERT_TRUE (fd.isValid());
    ::send (fd.get(), GetParam().bytes.data(), GetParam().bytes.size(), MSG_NOSIGNAL);

    // The test keeps its own end open, so for the messages cut short the server has to stop
    // waiting by itself, within the ten seconds that waitFor allows.
    EXPECT_TRUE (serverHangsUp (fd.get()));
    EXPECT_EQ (volumes(), std::vector<float> (8, 0.0f));
    EXPECT_EQ (simulator.getMachine().getUsbDevices().size(), 1u);

    const auto reply = ask (control (HwControl::Action::volume, 2, -6.0f));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
}

// A valid request for -40 dB on channel 1. If the server acted on any of the variants made from it
// below, the volumes would no longer be eight zeros.
const std::string volumeRequest = platform::encode (control (HwControl::Action::volume, 1, -40.0f));

// The cases fail at different depths. Two bytes of lengthOnly (20) are only half a header, while
// the first 12 bytes of a framed request are a whole header and 8 bytes of payload. The request
// with an extra byte has a header that counts it, so the framing is right and only decoding can
// refuse it. In the last case both frames are well formed, and what is wrong is that a request
// follows a subscription on the same connection.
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

namespace
{
TEST_F (Simulator, ASecondSimulatorAtTheSameSocketIsRefusedAndTheFirstKeepsServing)
{
    {
        // The inner scope destroys the refused server before the first one is asked again, so the
        // test also covers that its destruction leaves the first one's socket in place.
        platform::SimulatorServer second;
        std::string error;
        EXPECT_FALSE (second.start (simulator.getSocketPath(), error));
        EXPECT_NE (error.find ("already answers"), std::string::npos) << error;
    }

    const auto reply = ask (control (HwControl::Action::status));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->status, 0);
}

//==============================================================================
/** A scratch folder of the test's own, in which the socket's folder is made. */
class SocketFolder : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name, so the folder itself has to be made here.
    SocketFolder() { scratch.createDirectory(); }
    ~SocketFolder() override { scratch.deleteRecursively(); }

    // lstat describes a symbolic link itself and not its target, which the case of the linked
    // folder relies on.
    static bool lookUp (const std::string& path, struct stat& info) { return ::lstat (path.c_str(), &info) == 0; }

    juce::File scratch = juce::File::createTempFile ("pelvano-socket-folder");
};

TEST_F (SocketFolder, ThatIsMissingIsMadePrivateAndTheSocketIsTheUsersAlone)
{
    // Only the parent exists at this point; the server has to make this folder itself.
    const auto folder = scratch.getChildFile ("new").getFullPathName().toStdString();
    platform::SimulatorServer server;
    std::string error;
    ASSERT_TRUE (server.start (folder + "/hw.sock", error)) << error;

    struct stat info
    {
    };
    ASSERT_TRUE (lookUp (folder, info));
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, ::getuid());
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    ASSERT_TRUE (lookUp (folder + "/hw.sock", info));
    EXPECT_TRUE (S_ISSOCK (info.st_mode));
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

struct UnsafeFolder
{
    const char* what;
    // Makes the folder inside scratch, or names an existing one, and returns its path. An empty
    // path means that it could not be made.
    std::function<std::string (const juce::File& scratch)> make;
};

class UnsafeSocketFolders : public SocketFolder,
                            public ::testing::WithParamInterface<UnsafeFolder>
{
};

TEST_P (UnsafeSocketFolders, AreRefusedAndLeftAsTheyWere)
{
    const auto folder = GetParam().make (scratch);
    struct stat before
    {
    };
    // Stops the test if the case could not be set up, since a refusal would then prove nothing
    // about the folder's mode or owner.
    ASSERT_TRUE (lookUp (folder, before)) << "no such folder to try: " << folder;

    platform::SimulatorServer server;
    std::string error;
    EXPECT_FALSE (server.start (folder + "/hw.sock", error));
    EXPECT_NE (error.find ("not private"), std::string::npos) << error;

    struct stat after
    {
    };
    ASSERT_TRUE (lookUp (folder, after));
    // An unchanged mode shows that the server did not tighten the folder to make it acceptable.
    EXPECT_EQ (after.st_mode, before.st_mode);
    EXPECT_EQ (after.st_uid, before.st_uid);
    // Here the structure only receives the result; what counts is that the lookup fails, so no
    // socket was left behind.
    EXPECT_FALSE (lookUp (folder + "/hw.sock", after));
}

std::string folderWithMode (const juce::File& scratch, mode_t mode)
{
    // The mode is set by a separate chmod because the one a new folder gets depends on the
    // process's umask.
    const auto folder = scratch.getChildFile ("folder");
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), mode);
    return folder.getFullPathName().toStdString();
}

/** A private folder of another user: made by handing one over where the test may, else the
    administrator's home, which Debian keeps at mode 0700. */
std::string folderOfAnotherUser (const juce::File& scratch)
{
    if (::getuid() != 0)
        return "/root";

    constexpr uid_t nobody = 65534;
    const auto folder = folderWithMode (scratch, 0700);
    // Only root gets this far, as giving a folder to another user takes that privilege. If chown
    // still fails, as it may in a restricted container, the empty path makes the test fail at its
    // first lookup.
    return ::chown (folder.c_str(), nobody, nobody) == 0 ? folder : std::string();
}

INSTANTIATE_TEST_SUITE_P (
    Simulator, UnsafeSocketFolders,
    ::testing::Values (
        UnsafeFolder { "open to others", [] (const juce::File& scratch)
                       { return folderWithMode (scratch, 0755); } },
        UnsafeFolder { "writable by the group", [] (const juce::File& scratch)
                       { return folderWithMode (scratch, 0770); } },
        UnsafeFolder { "a link to a private folder", [] (const juce::File& scratch)
                       {
                           // The target has mode 0700 and belongs to the user, so the link is the
                           // only thing left to refuse.
                           const auto link = scratch.getChildFile ("link").getFullPathName().toStdString();
                           return ::symlink (folderWithMode (scratch, 0700).c_str(), link.c_str()) == 0 ? link : std::string(); } },
        UnsafeFolder { "a file", [] (const juce::File& scratch)
                       {
                           const auto file = scratch.getChildFile ("file");
                           file.create();
                           return file.getFullPathName().toStdString(); } },
        UnsafeFolder { "another user's", folderOfAnotherUser }),
    [] (const auto& info)
    { return juce::String (info.param.what).replaceCharacter (' ', '_').replaceCharacter ('\'', '_').toStdString(); });
} // namespace
