/*
 * Runs two channels in one process, one listening as the running panel and one handing over as a
 * later start, and checks what reaches the listener. Deliveries arrive through the message loop,
 * so a test must pump it before it looks at the received texts. Raw sockets stand in for broken
 * clients and for a socket file left behind.
 */
#include "app/SingleInstanceChannel.h"
#include "support/MessageLoop.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A client that speaks raw bytes to the channel, as a confused or hostile program would. */
class RawClient final
{
public:
    RawClient()
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = SingleInstanceChannel::getSocketFile().getFullPathName().toStdString();
        std::copy (path.begin(), path.end(), address.sun_path);
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        connected = ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~RawClient() { ::close (fd); }

    // The channel may close the connection while bytes are still being written; without
    // MSG_NOSIGNAL the resulting SIGPIPE would end the test program.
    void send (const std::string& bytes) { ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    bool connected = false;

private:
    int fd = -1;
};

// Puts together magic, four length bytes with the lowest first, and body. The length is passed
// separately so that it can disagree with the body: 100 becomes the bytes 100, 0, 0, 0 even before
// a body of three.
std::string frame (const std::string& magic, juce::uint32 length, const std::string& body)
{
    std::string bytes = magic;

    for (int i = 0; i < 4; ++i)
        bytes.push_back ((char) ((length >> (8 * i)) & 0xff));

    return bytes + body;
}

class SingleInstanceChannelTest : public ::testing::Test
{
protected:
    void listen()
    {
        ASSERT_TRUE (running.startListening ([this] (const juce::String& text)
                                             {
            received.add (text);
            deliveredOnMessageThread = deliveredOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread(); }));
    }

    // Declared before the channels, so it is set up before them and outlives them; their socket
    // lies in its runtime folder.
    ScopedSettingsFolder folder;
    SingleInstanceChannel running, secondStart;
    juce::StringArray received;
    // Once one delivery comes on another thread this stays false. It is also true while nothing
    // has arrived, so check it after a delivery.
    bool deliveredOnMessageThread = true;
};

TEST_F (SingleInstanceChannelTest, ASecondStartHandsItsCommandLineToTheRunningPanel)
{
    listen();

    EXPECT_TRUE (secondStart.handOver ("/defaults"));
    ASSERT_TRUE (pumpUntil ([this]
                            { return received.size() == 1; },
                            2000));
    EXPECT_EQ (received[0], "/defaults");
    EXPECT_TRUE (deliveredOnMessageThread);
}

TEST_F (SingleInstanceChannelTest, WithNoRunningPanelTheHandOverFailsAndALeftoverSocketIsReplaced)
{
    EXPECT_FALSE (secondStart.handOver ("/defaults"));

    listen();
    running.stopListening();
    EXPECT_FALSE (secondStart.handOver ("/defaults")) << "a stopped panel no longer answers";

    // A socket file left by a panel that died must not keep the next one from listening.
    const auto socketPath = SingleInstanceChannel::getSocketFile().getFullPathName();
    const int stale = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, socketPath.toRawUTF8());
    // Binding fails if the path exists, so this also shows that stopListening removed the socket
    // file. Closing the descriptor afterwards leaves the new file in place with nobody behind it.
    ASSERT_EQ (::bind (stale, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (stale);

    listen();
    EXPECT_TRUE (secondStart.handOver ("again"));
    EXPECT_TRUE (pumpUntil ([this]
                            { return received.contains ("again"); },
                            2000));
}

TEST_F (SingleInstanceChannelTest, TheChannelIsPrivateToTheUser)
{
    listen();

    struct stat folderInfo
    {
    }, socketInfo {};
    const auto socketFile = SingleInstanceChannel::getSocketFile();
    ASSERT_EQ (::stat (socketFile.getParentDirectory().getFullPathName().toRawUTF8(), &folderInfo), 0);
    ASSERT_EQ (::stat (socketFile.getFullPathName().toRawUTF8(), &socketInfo), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ (folderInfo.st_mode & 0777, 0700u);
    EXPECT_EQ (socketInfo.st_mode & 0777, 0600u);
    EXPECT_TRUE (socketFile.isAChildOf (folder.getRuntimeDir()));
}

TEST_F (SingleInstanceChannelTest, MalformedOversizedAndHalfOpenMessagesAreIgnoredAndTheChannelKeepsServing)
{
    listen();

    // In order: no frame at all, a wrong magic, a length one above the limit, a body shorter than
    // its length, a zero byte inside the text, invalid UTF-8, and a magic cut short.
    const std::string badMessages[] = {
        "complete garbage that is not a frame",
        frame ("XXXX", 4, "/def"),
        frame ("PLV1", (juce::uint32) SingleInstanceChannel::maxMessageBytes + 1, "/defaults"),
        frame ("PLV1", 100, "/de"),
        frame ("PLV1", 9, std::string ("/def\0ults", 9)),
        frame ("PLV1", 2, "\xc3\x28"),
        "PLV",
    };

    for (const auto& bytes : badMessages)
    {
        RawClient client;
        ASSERT_TRUE (client.connected);
        client.send (bytes);
    }

    // Stays connected without sending a byte while the real hand-over runs, so a channel that
    // waited for it would not answer in time.
    RawClient halfOpen;
    ASSERT_TRUE (halfOpen.connected);

    EXPECT_TRUE (secondStart.handOver ("/default"));
    ASSERT_TRUE (pumpUntil ([this]
                            { return received.size() > 0; },
                            5000));
    // Gives a wrongly accepted bad message time to turn up before the exact comparison.
    pumpMessages (100);
    EXPECT_EQ (received, juce::StringArray ("/default"));
}
} // namespace
