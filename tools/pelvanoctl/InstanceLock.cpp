/*
 * Takes the lock by trying flock without blocking and, after each refusal, probing the panel's
 * socket: an answering panel ends the wait at once, while any other holder is polled until the
 * deadline.
 */
#include "InstanceLock.h"

#include "state/InstanceFiles.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <sys/file.h>

namespace
{
constexpr int pollIntervalMs = 10;

bool panelAnswers()
{
    return platform::connectToSocket (getInstanceSocketFile().getFullPathName().toStdString()).isValid();
}
} // namespace

InstanceLock::Outcome InstanceLock::take (int timeoutMs)
{
    fd = openInstanceLockFile();

    if (! fd.isValid())
        return Outcome::impossible;

    const auto deadline = platform::deadlineAfter (timeoutMs);

    for (;;)
    {
        if (::flock (fd.get(), LOCK_EX | LOCK_NB) == 0)
            return Outcome::held;

        // An interrupted call is retried like a held lock; any other error ends the wait.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Outcome::impossible;

        // The holder is a panel once it listens; another command lets go when it is done.
        if (panelAnswers())
            return Outcome::panelRunning;

        // Checked after a try, so a timeout of 0 still makes one attempt.
        if (platform::deadlineAfter (0) >= deadline)
            return Outcome::timedOut;

        juce::Thread::sleep (pollIntervalMs);
    }
}
