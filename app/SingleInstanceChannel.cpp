#include "app/SingleInstanceChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr char frameMagic[4] = { 'P', 'L', 'V', '1' };
constexpr int headerBytes = 8;
constexpr int readDeadlineMs = 500;

/** A file descriptor that closes itself. */
class ScopedFd final
{
public:
    explicit ScopedFd (int fdToOwn = -1) noexcept :
        fd (fdToOwn) {}
    ~ScopedFd() { reset(); }
    ScopedFd (ScopedFd&& other) noexcept :
        fd (std::exchange (other.fd, -1)) {}
    ScopedFd& operator= (ScopedFd&& other) noexcept
    {
        reset (std::exchange (other.fd, -1));
        return *this;
    }

    int get() const noexcept { return fd; }
    bool isValid() const noexcept { return fd >= 0; }

    void reset (int newFd = -1) noexcept
    {
        if (fd >= 0)
            ::close (fd);

        fd = newFd;
    }

private:
    int fd;
    JUCE_DECLARE_NON_COPYABLE (ScopedFd)
};

/** The folder must be ours alone: a real directory, owned by this user, closed to everybody else. */
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    ::mkdir (folder.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    ::mkdir (path.toRawUTF8(), 0700);

    struct stat info
    {
    };
    return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;

    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsSameUser (int fd)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

ScopedFd connectTo (const juce::File& socketFile)
{
    sockaddr_un address;

    if (! makeAddress (socketFile, address))
        return ScopedFd();

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (! fd.isValid() || ::connect (fd.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        return ScopedFd();

    return fd;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::send (fd, data, size, MSG_NOSIGNAL);

        if (written <= 0)
        {
            if (written < 0 && errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

/** Reads exactly size bytes unless the deadline passes or the peer goes away. */
bool readAll (int fd, char* data, size_t size, juce::uint32 deadline)
{
    while (size > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        pollfd request { fd, POLLIN, 0 };

        if (::poll (&request, 1, (int) (deadline - now)) <= 0)
            continue;

        const auto received = ::recv (fd, data, size, 0);

        if (received <= 0)
        {
            if (received < 0 && errno == EINTR)
                continue;

            return false;
        }

        data += received;
        size -= (size_t) received;
    }

    return true;
}

} // namespace

//==============================================================================
class SingleInstanceChannel::Listener final : private juce::Thread
{
public:
    Listener (ScopedFd listeningSocket, juce::File socketFileToOwn, Receiver receiverToCall) :
        Thread ("Pelvano instance channel"),
        socket (std::move (listeningSocket)),
        socketFile (std::move (socketFileToOwn)),
        receiver (std::move (receiverToCall))
    {
        int pipeEnds[2];

        if (::pipe2 (pipeEnds, O_CLOEXEC) == 0)
        {
            wakeRead.reset (pipeEnds[0]);
            wakeWrite.reset (pipeEnds[1]);
        }

        struct stat info
        {
        };

        if (::stat (socketFile.getFullPathName().toRawUTF8(), &info) == 0)
            socketInode = info.st_ino;

        startThread();
    }

    ~Listener() override
    {
        signalThreadShouldExit();

        if (wakeWrite.isValid())
            [[maybe_unused]]
            auto ignored = ::write (wakeWrite.get(), "x", 1);

        stopThread (2000);
        removeSocketFileIfStillOurs();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            pollfd requests[] = { { socket.get(), POLLIN, 0 }, { wakeRead.get(), POLLIN, 0 } };

            if (::poll (requests, wakeRead.isValid() ? 2 : 1, 200) <= 0 || (requests[0].revents & POLLIN) == 0)
                continue;

            ScopedFd connection (::accept4 (socket.get(), nullptr, nullptr, SOCK_CLOEXEC));

            if (connection.isValid() && peerIsSameUser (connection.get()))
                deliver (readFrame (connection.get()));
        }
    }

    void deliver (std::optional<juce::String> commandLine)
    {
        if (! commandLine.has_value())
            return;

        juce::MessageManager::callAsync ([call = receiver, text = *commandLine]
                                         { call (text); });
    }

    void removeSocketFileIfStillOurs()
    {
        // Another start may have replaced a socket it took for stale; that one is not ours to remove.
        struct stat info
        {
        };
        const auto path = socketFile.getFullPathName();

        if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode) && info.st_ino == socketInode)
            ::unlink (path.toRawUTF8());
    }

    ScopedFd socket, wakeRead, wakeWrite;
    juce::File socketFile;
    Receiver receiver;
    ino_t socketInode = 0;
};

//==============================================================================
SingleInstanceChannel::SingleInstanceChannel() = default;

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopListening();
}

std::optional<juce::String> SingleInstanceChannel::readFrame (int fd)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readDeadlineMs;
    char header[headerBytes];

    if (! readAll (fd, header, sizeof (header), deadline) || std::memcmp (header, frameMagic, sizeof (frameMagic)) != 0)
        return std::nullopt;

    const auto length = juce::ByteOrder::littleEndianInt (header + sizeof (frameMagic));

    if (length > maxMessageBytes)
        return std::nullopt;

    std::string text (length, '\0');

    if (! readAll (fd, text.data(), length, deadline) || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) length) || text.find ('\0') != std::string::npos)
        return std::nullopt;

    return juce::String::fromUTF8 (text.data(), (int) length);
}
juce::File SingleInstanceChannel::getSocketFile()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("pelvano").getChildFile ("instance.sock");

    return juce::File ("/tmp").getChildFile ("pelvano-" + juce::String ((int) ::getuid())).getChildFile ("instance.sock");
}

bool SingleInstanceChannel::handOver (const juce::String& commandLine) const
{
    const auto connection = connectTo (getSocketFile());

    if (! connection.isValid() || ! peerIsSameUser (connection.get()))
        return false;

    const auto text = commandLine.toStdString();

    if (text.size() > maxMessageBytes)
        return true; // a running panel exists; a line it would refuse has nothing to apply

    char header[headerBytes];
    std::memcpy (header, frameMagic, sizeof (frameMagic));
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    std::memcpy (header + sizeof (frameMagic), &length, sizeof (length));

    writeAll (connection.get(), header, sizeof (header));
    writeAll (connection.get(), text.data(), text.size());
    return true;
}

bool SingleInstanceChannel::startListening (Receiver receiver)
{
    stopListening();

    const auto socketFile = getSocketFile();
    sockaddr_un address;

    if (! makePrivateFolder (socketFile.getParentDirectory()) || ! makeAddress (socketFile, address))
        return false;

    // A socket file nobody answers on is left over from a panel that did not end cleanly.
    if (! connectTo (socketFile).isValid())
        ::unlink (address.sun_path);

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (! fd.isValid() || ::bind (fd.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::chmod (address.sun_path, 0600) != 0 || ::listen (fd.get(), 8) != 0)
        return false;

    listener = std::make_unique<Listener> (std::move (fd), socketFile, std::move (receiver));
    return true;
}

void SingleInstanceChannel::stopListening()
{
    listener = nullptr;
}
