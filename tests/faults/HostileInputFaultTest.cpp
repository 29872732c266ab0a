/*
 * Sends malformed, foreign and half-finished input to a listening SingleInstanceChannel and checks
 * that an ordinary hand-over still gets through afterwards. The fixture starts one channel
 * listening and collects what it delivers in a list; a second channel plays the later start of the
 * program. Bad input goes in either as raw bytes on the socket or as odd text through the second
 * channel. Tests pump messages before they judge the list, then send "/defaults" and wait for it.
 */
#include "app/CommandLine.h"
#include "app/SingleInstanceChannel.h"
#include "support/MessageLoop.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int livenessTimeoutMs = 20000;
constexpr uid_t nobody = 65534;

// The length is passed separately from the body so that a test can declare a size the body does
// not have. frame (9, "/def") promises nine bytes and carries four.
std::string frame (juce::uint32 length, const std::string& body)
{
    std::string bytes = "PLV1";

    // Low byte first: a length of 9 goes out as 09 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((char) ((length >> (8 * i)) & 0xff));

    return bytes + body;
}

sockaddr_un socketAddress()
{
    // Zeroed first, because the copy below writes no terminator. The path has to be shorter than
    // sun_path.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = SingleInstanceChannel::getSocketFile().getFullPathName().toStdString();
    std::copy (path.begin(), path.end(), address.sun_path);
    return address;
}

/** A connection that sends these bytes and stays open until it is destroyed. */
class RawConnection final
{
public:
    explicit RawConnection (const std::string& bytes)
    {
        const auto address = socketAddress();
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);

        // MSG_NOSIGNAL keeps a peer that has already closed from killing the test with SIGPIPE,
        // and MSG_DONTWAIT keeps a full socket buffer from blocking the test's thread.
        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    ~RawConnection() { ::close (fd); }

private:
    int fd = -1;
};

class HostileInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (running.startListening ([this] (const juce::String& text)
                                             { received.add (text); }));
    }

    /** A same-user hand-over still gets through; the time it took is printed. */
    void expectAHandOverStillArrives (const std::string& figure)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (secondStart.handOver ("/defaults"));
        // Looks for the text anywhere in the list, so an earlier "/defaults" would end the wait at
        // once.
        EXPECT_TRUE (pumpUntil ([this]
                                { return received.contains ("/defaults"); },
                                livenessTimeoutMs));
        const auto elapsed = juce::String (juce::Time::getMillisecondCounterHiRes() - started, 1);
        std::cout << "[ figure   ] " << figure << ": " << elapsed << " ms" << std::endl;
        RecordProperty (figure, elapsed.toStdString());
    }

    // Declared before the channels, so it is set up before them and removed after them.
    ScopedSettingsFolder folder;
    SingleInstanceChannel running, secondStart;
    juce::StringArray received;
};

TEST_F (HostileInput, AnotherUsersHandOverIsRefusedEvenWhenTheSocketIsOpenToEverybody)
{
    ASSERT_EQ (::geteuid(), 0u) << "becoming another user takes root (label faults-root)";

    // Opened up, so that the channel's own check of the peer is what refuses the other user.
    const auto socketFile = SingleInstanceChannel::getSocketFile();
    // Walks from the socket up to and including the runtime folder. Connecting needs write
    // permission on the socket and search permission on each folder above it.
    for (auto file = socketFile; file != folder.getRuntimeDir().getParentDirectory(); file = file.getParentDirectory())
        ::chmod (file.getFullPathName().toRawUTF8(), file == socketFile ? 0666 : 0755);

    // Built before the fork, since allocating memory in the child would not be async-signal-safe.
    const auto bytes = frame (9, "/defaults");
    const auto address = socketAddress();
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    // The group changes first, because after setuid the child would lack the right to change it.
    // The exit codes tell a failed change of user (2) from a failed connect (3).
    if (child == 0)
    {
        // Only async-signal-safe calls here: the parent has threads.
        if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
            ::_exit (2);

        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            ::_exit (3);

        ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close (fd);
        ::_exit (0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the other user could not even connect";

    // Gives a wrongly accepted message time to arrive; without the wait an empty list would prove
    // nothing.
    pumpMessages (300);
    EXPECT_TRUE (received.isEmpty());
    expectAHandOverStillArrives ("handOverAfterAnotherUserMs");
    EXPECT_EQ (received, juce::StringArray ("/defaults"));
}

TEST_F (HostileInput, AFloodOfGarbageOversizedAndHalfOpenConnectionsIsIgnoredAndTheChannelKeepsServing)
{
    // A fixed seed, so each run sends the same garbage.
    juce::Random random (5);
    std::vector<std::unique_ptr<RawConnection>> connections;

    for (int i = 0; i < 40; ++i)
    {
        std::string garbage ((size_t) random.nextInt ({ 1, 4096 }), '\0');
        std::generate (garbage.begin(), garbage.end(), [&]
                       { return (char) random.nextInt (256); });

        const std::string kinds[] = {
            garbage,
            frame (0xffffffffu, "/defaults"),
            frame ((juce::uint32) SingleInstanceChannel::maxMessageBytes + 1, std::string (4096, 'x')),
            frame (9, "/def"), // half-open: the rest never comes
            "PLV",
        };
        // Kept in the vector so that all stay open during the hand-over. Forty rounds over five
        // kinds make eight of each.
        connections.push_back (std::make_unique<RawConnection> (kinds[i % 5]));
    }

    expectAHandOverStillArrives ("handOverBehindFortyBadConnectionsMs");
    // Closing ends the half-open streams, and the pumping after it would reveal a partial message
    // delivered at that point.
    connections.clear();
    pumpMessages (200);
    EXPECT_EQ (received, juce::StringArray ("/defaults"));
}

struct CommandLineCase
{
    const char* name;
    std::string commandLine;
};

// Each byte value from 1 to 255 once; zero is left out.
std::string binaryBytes()
{
    std::string bytes;

    for (int i = 1; i < 256; ++i)
        bytes.push_back ((char) i);

    return bytes;
}

std::string manyArguments()
{
    std::string line;

    for (int i = 0; i < 2000; ++i)
        line += "/defaults ";

    return line;
}

const CommandLineCase commandLineCases[] = {
    { "very long", std::string (60000, 'a') + "/defaults" },
    { "very long switch", "/" + std::string (60000, 'd') },
    { "binary", binaryBytes() },
    { "binary around the switch", "\x01/defaults\x7f" },
    { "invalid UTF-8 then the switch", "\xc3\x28/default" },
    { "many arguments", manyArguments() },
    { "the switch twice", "/default /default" },
    { "the switch then a newline", "/defaults\n" },
};

// GoogleTest calls this to describe a parameter, so a failure shows the short name and not a line
// of 60,000 characters.
void PrintTo (const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileCommandLine : public HostileInput,
                           public ::testing::WithParamInterface<CommandLineCase>
{
};

TEST_P (HostileCommandLine, ArrivesAsSentOrNotAtAllAndNeverCountsAsTheFactoryDefaultsSwitch)
{
    // Each byte becomes one character, so that bytes that are not UTF-8 still make a line.
    juce::String text;

    // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed: 0xc3 becomes character 195.
    for (const auto byte : GetParam().commandLine)
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) byte);
    EXPECT_FALSE (isFactoryDefaultsArgument (text));

    EXPECT_TRUE (secondStart.handOver (text));
    expectAHandOverStillArrives ("handOverAfterTheLineMs");

    // The line itself, if it came through, came first and whole; only the real switch acts.
    ASSERT_LE (received.size(), 2);
    // The last entry has to be the plain hand-over, whether or not the odd line arrived before it.
    EXPECT_EQ (received[received.size() - 1], "/defaults");

    if (received.size() == 2)
    {
        EXPECT_EQ (received[0], text);
        EXPECT_FALSE (isFactoryDefaultsArgument (received[0]));
    }
}

// Test names may hold only letters, digits and underscores, so "invalid UTF-8 then the switch"
// becomes "invalid_UTF_8_then_the_switch".
INSTANTIATE_TEST_SUITE_P (Faults, HostileCommandLine, ::testing::ValuesIn (commandLineCases), [] (const auto& info)
                          { return juce::StringArray::fromTokens (info.param.name, " -", {}).joinIntoString ("_").toStdString(); });
} // namespace
