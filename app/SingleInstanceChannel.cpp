/*
 * Keeps a lock file held by one process while a Unix socket takes command lines and control
 * requests from later ones. claimOrHandOver alternates between trying the lock and connecting to
 * the socket; the process that gets the lock calls startListening, which binds the socket and
 * starts a Listener thread. That thread serves one framed message per connection and queues the
 * receiver or controller on the message thread. The lock is taken before the socket is bound and
 * outlives the listener, so replacing or removing the socket file cannot hit another holder's.
 */
#include "app/SingleInstanceChannel.h"

#include "platform/UnixSocket.h"
#include "state/ControlChannel.h"
#include "state/InstanceFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr char frameMagic[4] = { 'P', 'L', 'V', '1' };
// Four bytes of magic, then the body's length as a 32-bit little-endian number: a 5-byte command
// line travels as PLV1, 05 00 00 00 and its 5 bytes.
constexpr int headerBytes = 8;
// One deadline covers header and body together, so a peer that trickles bytes cannot renew it.
constexpr int readDeadlineMs = 500;
constexpr int pollIntervalMs = 10;
// The listener thread accepts nobody else while it waits for an answer, so this also bounds how
// long that wait delays other connections.
constexpr int answerTimeoutMs = 5000;

using platform::ScopedFd;

} // namespace

//==============================================================================
class SingleInstanceChannel::Listener final : private juce::Thread
{
public:
    Listener (ScopedFd listeningSocket, juce::File socketFileToOwn, Receiver receiverToCall, Controller controllerToCall) :
        Thread ("Pelvano instance channel"),
        socket (std::move (listeningSocket)),
        socketFile (std::move (socketFileToOwn)),
        receiver (std::move (receiverToCall)),
        controller (std::move (controllerToCall))
    {
        int pipeEnds[2];

        // Without the pipe the listener still works: run() then polls the socket alone and notices
        // an exit request at its 200 ms timeout.
        if (::pipe2 (pipeEnds, O_CLOEXEC) == 0)
        {
            wakeRead.reset (pipeEnds[0]);
            wakeWrite.reset (pipeEnds[1]);
        }

        // Comes last because run() uses the socket, the pipe and both callbacks without a lock.
        startThread();
    }

    ~Listener() override
    {
        // The flag is set before the wake-up byte, so the woken thread finds it. The byte is left
        // unread, which keeps the pipe readable for a later poll too.
        signalThreadShouldExit();

        if (wakeWrite.isValid())
            [[maybe_unused]]
            auto ignored = ::write (wakeWrite.get(), "x", 1);

        // A read in progress ends at its 500 ms deadline and a wait for an answer sees the flag
        // after about 10 ms, so both fit into these 2000 ms.
        stopThread (2000);

        // The claim is still held, so nobody else can have put a socket of their own here. (JUCE's
        // File takes a socket for a folder: its mode shares the folder bit.)
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            pollfd requests[] = { { socket.get(), POLLIN, 0 }, { wakeRead.get(), POLLIN, 0 } };

            // A timeout, an interrupted poll and a wake-up through the pipe all lead back to the
            // exit check; accepting is tried when the socket itself is readable.
            if (::poll (requests, wakeRead.isValid() ? 2 : 1, 200) <= 0 || (requests[0].revents & POLLIN) == 0)
                continue;

            const auto connection = platform::acceptPeerOfSameUser (socket.get());

            if (connection.isValid())
                serve (connection.get());
        }
    }

    void serve (int fd)
    {
        const auto deadline = platform::deadlineAfter (readDeadlineMs);
        char header[headerBytes];

        if (! platform::readExactly (fd, header, sizeof (header), deadline))
            return;

        // The magic picks the protocol. Control requests are ignored when no controller was given,
        // and an unknown magic closes the connection without a reply.
        if (std::memcmp (header, frameMagic, sizeof (frameMagic)) == 0)
            deliver (readCommandLine (fd, header, deadline));
        else if (std::memcmp (header, controlchannel::requestMagic, sizeof (frameMagic)) == 0 && controller != nullptr)
            answer (fd, header, deadline);
    }

    void answer (int fd, const char* header, std::int64_t deadline)
    {
        const auto body = controlchannel::readBody (fd, juce::ByteOrder::littleEndianInt (header + sizeof (frameMagic)), deadline);
        const auto request = body.has_value() ? controlchannel::decodeRequestBody (*body) : std::nullopt;

        if (! request.has_value())
            return;

        // A request of another version is refused right here, without involving the message thread
        // or the controller.
        const auto reply = request->version == controlchannel::version ? answerOnMessageThread (request->arguments)
                                                                       : std::optional (controlchannel::refuseVersion (request->version));

        if (reply.has_value())
        {
            const auto frame = controlchannel::encodeFrame (controlchannel::replyMagic, controlchannel::encodeReplyBody (*reply));
            platform::writeAll (fd, frame.data(), frame.size());
        }
    }

    /** The panel's answer; nothing when the message loop does not get to it before this channel
        ends or the time runs out. */
    std::optional<controlchannel::Reply> answerOnMessageThread (const std::vector<std::string>& arguments)
    {
        // Shared with the queued call, which may run after this function has given up: it then
        // fulfils a promise nobody reads instead of one that is gone. The controller and arguments
        // are copied for the same reason.
        auto promise = std::make_shared<std::promise<controlchannel::Reply>>();
        auto future = promise->get_future();

        if (! juce::MessageManager::callAsync ([promise, call = controller, arguments]
                                               { promise->set_value (call (arguments)); }))
            return std::nullopt;

        // In slices, so that the channel can still end at once.
        for (int waited = 0; waited < answerTimeoutMs && ! threadShouldExit(); waited += pollIntervalMs)
            if (future.wait_for (std::chrono::milliseconds (pollIntervalMs)) == std::future_status::ready)
                return future.get();

        return std::nullopt;
    }

    void deliver (std::optional<juce::String> commandLine)
    {
        if (! commandLine.has_value())
            return;

        // Not waited for, so the call carries its own copies and does not depend on the listener
        // still existing when it runs.
        juce::MessageManager::callAsync ([call = receiver, text = *commandLine]
                                         { call (text); });
    }

    ScopedFd socket, wakeRead, wakeWrite;
    juce::File socketFile;
    Receiver receiver;
    Controller controller;
};

//==============================================================================
SingleInstanceChannel::SingleInstanceChannel() = default;

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopListening();
}

std::optional<juce::String> SingleInstanceChannel::readFrame (int fd)
{
    const auto deadline = platform::deadlineAfter (readDeadlineMs);
    char header[headerBytes];

    if (! platform::readExactly (fd, header, sizeof (header), deadline) || std::memcmp (header, frameMagic, sizeof (frameMagic)) != 0)
        return std::nullopt;

    return readCommandLine (fd, header, deadline);
}

std::optional<juce::String> SingleInstanceChannel::readCommandLine (int fd, const char* header, std::int64_t deadline)
{
    const auto length = juce::ByteOrder::littleEndianInt (header + sizeof (frameMagic));

    // Checked before the buffer is allocated, so a header cannot demand more than 64 KiB: 65536
    // passes, 65537 is refused.
    if (length > maxMessageBytes)
        return std::nullopt;

    std::string text (length, '\0');

    // A zero byte is valid UTF-8 but would end the string early, so it is refused separately.
    if (! platform::readExactly (fd, text.data(), length, deadline) || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) length) || text.find ('\0') != std::string::npos)
        return std::nullopt;

    return juce::String::fromUTF8 (text.data(), (int) length);
}

juce::File SingleInstanceChannel::getSocketFile()
{
    return getInstanceSocketFile();
}

bool SingleInstanceChannel::handOver (const juce::String& commandLine) const
{
    const auto connection = platform::connectToSocket (getSocketFile().getFullPathName().toStdString());

    if (! connection.isValid())
        return false;

    const auto text = commandLine.toStdString();

    if (text.size() > maxMessageBytes)
        return true; // a running panel exists; a line it would refuse has nothing to apply

    char header[headerBytes];
    std::memcpy (header, frameMagic, sizeof (frameMagic));
    // Little-endian on the wire whatever the host: 300 bytes are sent as 2C 01 00 00.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    std::memcpy (header + sizeof (frameMagic), &length, sizeof (length));

    platform::writeAll (connection.get(), header, sizeof (header));
    platform::writeAll (connection.get(), text.data(), text.size());
    return true;
}

SingleInstanceChannel::Claim SingleInstanceChannel::takeClaim()
{
    // A second open of the lock file would conflict with this process's own lock, so a repeated
    // call, such as startListening after claimOrHandOver, must stop here.
    if (claim.isValid())
        return Claim::taken;

    auto fd = openInstanceLockFile();

    if (! fd.isValid())
        return Claim::impossible;

    // The lock belongs to this open file and goes with it, also when the process dies.
    while (::flock (fd.get(), LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? Claim::heldByAnother : Claim::impossible;

    // Until this move an early return closes the file; from here the lock lasts as long as the
    // member.
    claim = std::move (fd);
    return Claim::taken;
}

SingleInstanceChannel::Start SingleInstanceChannel::claimOrHandOver (const juce::String& commandLine, int timeoutMs)
{
    const auto deadline = platform::deadlineAfter (timeoutMs);

    for (;;)
    {
        const auto outcome = takeClaim();

        if (outcome != Claim::heldByAnother)
        {
            // Without a private folder there is nothing to hold; the panel runs as it can.
            return outcome == Claim::impossible && handOver (commandLine) ? Start::handedOver : Start::claimed;
        }

        if (handOver (commandLine))
            return Start::handedOver;

        // Tested after both attempts, so even a timeout of 0 tries the lock and the socket once.
        if (platform::deadlineAfter (0) >= deadline)
            return Start::noAnswer;

        // The holder is between taking the claim and listening, or is ending.
        juce::Thread::sleep (pollIntervalMs);
    }
}

bool SingleInstanceChannel::startListening (Receiver receiver, Controller controller)
{
    // Must precede binding: the old listener's destructor unlinks the socket path and would
    // otherwise remove the new socket's file.
    stopListening();

    if (takeClaim() != Claim::taken)
        return false;

    const auto socketFile = getSocketFile();
    std::string error;
    auto fd = platform::listenOnSocket (socketFile.getFullPathName().toStdString(), error);

    // The claim stays held here, so a later call can try the socket again without taking the lock
    // anew.
    if (! fd.isValid())
        return false;

    listener = std::make_unique<Listener> (std::move (fd), socketFile, std::move (receiver), std::move (controller));
    return true;
}

void SingleInstanceChannel::stopListening()
{
    // Blocks until the thread has ended and the socket file is removed; the claim is kept.
    listener = nullptr;
}
