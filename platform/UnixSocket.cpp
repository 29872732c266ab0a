/*
 * Connects, listens and exchanges length-prefixed messages over Unix stream sockets. A server
 * calls listenOnSocket and then acceptPeerOfSameUser, a client calls connectToSocket, and both
 * then use writeFrame and readFrame. Reads are bounded by a steady-clock deadline, sends by a time
 * limit set on the socket before it is handed out. Failures come back as an invalid ScopedFd,
 * false or nullopt.
 */
#include "platform/UnixSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{
// The size test leaves room for the terminating zero: with the 108 bytes Linux gives sun_path, the
// longest accepted path has 107 characters.
bool makeAddress (const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;

    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// "/run/app/sock" gives "/run/app"; "/sock" and a bare "sock" both give "/".
std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos || slash == 0 ? std::string ("/") : path.substr (0, slash);
}

// The kernel supplies these credentials, not the peer. A failed query counts as another user.
bool peerIsSameUser (int fd)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

void limitSendTime (int fd, int timeoutMs)
{
    // A peer that stops reading must not hold up whoever writes to it. Zero would mean no limit.
    const auto limitMs = std::max (timeoutMs, 1);
    // timeval wants seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval timeout { limitMs / 1000, (limitMs % 1000) * 1000 };
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
}
} // namespace

bool makePrivateFolder (const std::string& folder)
{
    ::mkdir (folder.c_str(), 0700);

    struct stat info
    {
    };
    // This check decides, not mkdir, which also fails when the folder exists. lstat does not
    // follow a symbolic link, so a link to a directory is refused. The mask rejects group and
    // other permissions: 0700 passes, 0750 does not.
    return ::lstat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::int64_t deadlineAfter (int milliseconds)
{
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds> (steady_clock::now().time_since_epoch()).count() + milliseconds;
}

// On false, part of the data may already have been taken from the stream, so the connection no
// longer stands at the start of a frame.
bool readExactly (int fd, char* data, std::size_t size, std::int64_t deadline)
{
    while (size > 0)
    {
        // Worked out afresh on each pass, so a peer sending one byte at a time cannot stretch the
        // deadline.
        const auto left = deadline - deadlineAfter (0);

        if (left <= 0 || ! waitUntilReadable (fd, (int) left))
            return false;

        const auto received = ::recv (fd, data, size, 0);

        // Zero means that the peer closed its end; an interrupted call is tried again.
        if (received <= 0)
        {
            if (received < 0 && errno == EINTR)
                continue;

            return false;
        }

        data += received;
        size -= (std::size_t) received;
    }

    return true;
}

bool writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and by default
        // end the process. A send that runs into the time limit fails here and may leave a partial
        // frame behind.
        const auto written = ::send (fd, data, size, MSG_NOSIGNAL);

        if (written <= 0)
        {
            if (written < 0 && errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (std::size_t) written;
    }

    return true;
}

ScopedFd& ScopedFd::operator= (ScopedFd&& other) noexcept
{
    // The exchange empties the other object before reset closes ours, so even a self-move keeps
    // its descriptor open.
    reset (std::exchange (other.fd, -1));
    return *this;
}

// The new descriptor must not be the one already held, which would be closed and then kept.
void ScopedFd::reset (int newFd) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = newFd;
}

ScopedFd connectToSocket (const std::string& path, int timeoutMs)
{
    sockaddr_un address;

    if (! makeAddress (path, address))
        return ScopedFd();

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (! fd.isValid())
        return ScopedFd();

    // A Unix socket's connect waits under the send time limit while the listener's queue is full.
    limitSendTime (fd.get(), timeoutMs);

    if (::connect (fd.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ! peerIsSameUser (fd.get()))
        return ScopedFd();

    return fd;
}

ScopedFd listenOnSocket (const std::string& path, std::string& error)
{
    sockaddr_un address;

    if (! makeAddress (path, address))
    {
        error = "the socket path is empty or too long: " + path;
        return ScopedFd();
    }

    if (! makePrivateFolder (parentOf (path)))
    {
        error = "the socket's folder is not private to this user (it must be ours, mode 0700): " + parentOf (path);
        return ScopedFd();
    }

    // This must come before the unlink, which would otherwise take the path away from a listener
    // that is still running.
    if (connectToSocket (path).isValid())
    {
        error = "a simulator already answers at " + path;
        return ScopedFd();
    }

    ::unlink (address.sun_path);
    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    // The mode is narrowed before listen, and until listen a connect is refused.
    if (! fd.isValid() || ::bind (fd.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::chmod (address.sun_path, 0600) != 0 || ::listen (fd.get(), 16) != 0)
    {
        error = "cannot listen at " + path + ": " + std::strerror (errno);
        return ScopedFd();
    }

    return fd;
}

// A peer of another user is disconnected as the local ScopedFd goes out of scope.
ScopedFd acceptPeerOfSameUser (int listeningFd)
{
    ScopedFd connection (::accept4 (listeningFd, nullptr, nullptr, SOCK_CLOEXEC));

    if (! connection.isValid() || ! peerIsSameUser (connection.get()))
        return ScopedFd();

    limitSendTime (connection.get(), defaultSendTimeoutMs);
    return connection;
}

bool waitUntilReadable (int fd, int timeoutMs)
{
    pollfd request { fd, POLLIN, 0 };

    for (;;)
    {
        const auto result = ::poll (&request, 1, timeoutMs);

        if (result < 0 && errno == EINTR)
            continue;

        // A hang-up also counts as readable, so the recv that follows sees the end of the stream.
        return result > 0;
    }
}

bool writeFrame (int fd, const std::string& payload)
{
    if (payload.empty() || payload.size() > maxFrameBytes)
        return false;

    // Header and payload go out from one buffer. A payload of 300 bytes gets the header bytes 44,
    // 1, 0, 0.
    std::string frame (4, '\0');

    for (int i = 0; i < 4; ++i)
        frame[(std::size_t) i] = (char) ((payload.size() >> (8 * i)) & 0xff);

    frame += payload;
    return writeAll (fd, frame.data(), frame.size());
}

std::optional<std::string> readFrame (int fd, int deadlineMs)
{
    // One deadline covers header and payload together.
    const auto deadline = deadlineAfter (deadlineMs);
    unsigned char header[4];

    if (! readExactly (fd, reinterpret_cast<char*> (header), sizeof (header), deadline))
        return std::nullopt;

    const auto length = (std::size_t) header[0] | ((std::size_t) header[1] << 8) | ((std::size_t) header[2] << 16) | ((std::size_t) header[3] << 24);

    // Checked before the allocation, so a peer's header cannot ask for more than maxFrameBytes.
    if (length == 0 || length > maxFrameBytes)
        return std::nullopt;

    std::string payload (length, '\0');

    if (! readExactly (fd, payload.data(), length, deadline))
        return std::nullopt;

    return payload;
}
} // namespace platform
