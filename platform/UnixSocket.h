#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform
{
/** A file descriptor that closes itself. */
class ScopedFd final
{
public:
    explicit ScopedFd (int fdToOwn = -1) noexcept :
        fd (fdToOwn) {}
    ~ScopedFd() { reset(); }
    ScopedFd (ScopedFd&& other) noexcept :
        fd (std::exchange (other.fd, -1)) {}
    ScopedFd& operator= (ScopedFd&& other) noexcept;
    ScopedFd (const ScopedFd&) = delete;
    ScopedFd& operator= (const ScopedFd&) = delete;

    int get() const noexcept { return fd; }
    bool isValid() const noexcept { return fd >= 0; }
    void reset (int newFd = -1) noexcept;

private:
    int fd;
};

/*  Framed messages over a Unix stream socket private to this user: a 4-byte little-endian
    length, then that many bytes. Every read has a deadline, so a peer that stops half-way
    through a message cannot hold its reader up.
*/
constexpr std::size_t maxFrameBytes = 8192;

/** Makes the folder if it is missing; true when it is a real directory of this user's, closed to
    everybody else. */
bool makePrivateFolder (const std::string& folder);

constexpr int defaultSendTimeoutMs = 1000;

/** Connects to a socket whose listener runs as this user; invalid if there is none. Neither the
    connection (a listener that takes no connections lets them queue up) nor any later send on it
    waits longer than the time. */
ScopedFd connectToSocket (const std::string& path, int timeoutMs = defaultSendTimeoutMs);

/** Listens on the path, in a folder that must be (or is made) ours alone; the socket is 0600. A
    socket file that nobody answers on is taken to be stale and replaced. */
ScopedFd listenOnSocket (const std::string& path, std::string& error);

ScopedFd acceptPeerOfSameUser (int listeningFd);

/** True when the descriptor has something to read (or its peer has gone) within the time. */
bool waitUntilReadable (int fd, int timeoutMs);

/** A point in time, in milliseconds of a steady clock, that far from now. */
std::int64_t deadlineAfter (int milliseconds);

/** Reads exactly that many bytes unless the deadline passes or the peer goes away. */
bool readExactly (int fd, char* data, std::size_t size, std::int64_t deadline);

bool writeAll (int fd, const char* data, std::size_t size);

bool writeFrame (int fd, const std::string& payload);

/** One whole frame, which must arrive within the deadline; nothing on a short, empty or
    oversized frame, on the peer's end or when the time runs out. */
std::optional<std::string> readFrame (int fd, int deadlineMs);
} // namespace platform
