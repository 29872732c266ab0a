/*
 * Carries quit signals from a handler to the message loop through a pipe. The handler reaches the
 * pipe through a file-wide atomic, because a signal handler gets no object pointer; drain then
 * runs the callback on the message loop.
 */
#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

std::atomic<int> signalPipe { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read in a signal handler");

void forwardSignal (int signalNumber)
{
    // The interrupted code may be about to look at errno, which write can change. A failed write
    // is ignored: a full pipe already holds bytes that wake the loop.
    const auto savedErrno = errno;
    const auto byte = (char) signalNumber;
    [[maybe_unused]] const auto ignored = ::write (signalPipe.load(), &byte, 1);
    errno = savedErrno;
}

void setHandler (void (*handler) (int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : quitSignals)
        ::sigaction (signalNumber, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback) :
    onQuitSignal (std::move (callback))
{
    int ends[2];

    // Non-blocking, so that a handler never waits on a full pipe and the drain stops when empty.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    // Set before the handlers are installed, so that the first signal finds a valid descriptor.
    signalPipe = writeEnd;
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int)
                                              { drain(); });
    setHandler (forwardSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // Default handling returns before the pipe is taken down; a signal after this ends the process
    // directly.
    setHandler (SIG_DFL);
    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

// Several signals waiting together lead to one callback.
void QuitSignals::drain()
{
    char bytes[16];
    bool received = false;

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        received = true;

    if (received)
        onQuitSignal();
}
