// The single-instance channel's frame reader, fed whatever another program of the same user
// might write to the socket before it hangs up.
#include "app/SingleInstanceChannel.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    int ends[2];

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;

    // What fits in the socket's buffer is sent; a reader must cope with a cut-off frame anyway.
    ::fcntl (ends[1], F_SETFL, O_NONBLOCK);
    [[maybe_unused]] const auto sent = ::send (ends[1], data, size, MSG_NOSIGNAL);
    ::shutdown (ends[1], SHUT_WR);

    if (const auto commandLine = SingleInstanceChannel::readFrame (ends[0]))
        if ((size_t) commandLine->getNumBytesAsUTF8() > SingleInstanceChannel::maxMessageBytes)
            std::abort();

    ::close (ends[0]);
    ::close (ends[1]);
    return 0;
}
