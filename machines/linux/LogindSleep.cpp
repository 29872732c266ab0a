/*
 * Follows sleep and wake through one thread that owns the bus connection: it connects, installs
 * the signal match, asks for a delay lock, then alternates between handling messages and polling.
 * The static callbacks run on that thread, from inside sd_bus_process. A sleep signal gives the
 * listener a request number, allow() with that number closes the lock, and the wake signal makes
 * the loop ask for a new one. The lock's descriptor and the waiting number are shared with callers
 * of allow(), so both are touched only under the mutex.
 */
#include "machines/linux/LogindSleep.h"

#include "machines/linux/MissingPieces.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
constexpr const char* logindService = "org.freedesktop.login1";
constexpr const char* logindPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sleepConsequence = "sleep and wake are not followed";

std::string describe (const sd_bus_error* error, int code)
{
    if (error != nullptr && sd_bus_error_is_set (error))
        return error->message != nullptr ? error->message : error->name;

    // sd-bus returns negative errno values, so the sign is turned before the text is looked up.
    return std::strerror (code < 0 ? -code : code);
}

int pollTimeoutOf (sd_bus* bus)
{
    std::uint64_t usec = 0;

    // UINT64_MAX means that the bus has no deadline, and -1 lets poll wait without limit.
    if (sd_bus_get_timeout (bus, &usec) < 0 || usec == UINT64_MAX)
        return -1;

    // The timeout is absolute on the monotonic clock.
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    const auto nowUsec = (std::uint64_t) now.tv_sec * 1000000u + (std::uint64_t) now.tv_nsec / 1000u;
    // Rounded up to whole milliseconds: 1500 µs left gives (1500 + 999) / 1000 = 2 ms, where
    // rounding down would wake too early and spin. The cap keeps the value within an int; a longer
    // wait is just worked out again on the next round.
    return usec <= nowUsec ? 0 : (int) std::min<std::uint64_t> ((usec - nowUsec + 999) / 1000, 60000);
}
} // namespace

LogindSleep::LogindSleep (Listener& listenerToTell, MissingPieces& missing) :
    listener (listenerToTell),
    missingPieces (missing),
    thread ([this]
            { run(); })
{
}

LogindSleep::~LogindSleep()
{
    // The signal comes first, as the thread may be sitting in poll without a timeout. The lock is
    // released after the join, when no callback can store another one.
    stopSignal.raise();
    thread.join();
    releaseLock();
}

void LogindSleep::run()
{
    if (connect())
        serve();

    // Without a flush: a bus that never answered would hold the end up for good.
    if (bus != nullptr)
        sd_bus_close_unref (bus);

    bus = nullptr;
}

bool LogindSleep::connect()
{
    if (const auto error = sd_bus_open_system (&bus); error < 0)
    {
        tellMissing ("no system bus (" + describe (nullptr, error) + ")", sleepConsequence);
        bus = nullptr;
        return false;
    }

    if (const auto error = sd_bus_match_signal_async (bus, nullptr, logindService, logindPath, managerInterface, "PrepareForSleep",
                                                      onPrepareForSleep, onMatchInstalled, this);
        error < 0)
    {
        tellMissing ("no system bus (" + describe (nullptr, error) + ")", sleepConsequence);
        return false;
    }

    askForLock();
    return true;
}

void LogindSleep::serve()
{
    for (;;)
    {
        int processed = 0;

        // One call handles at most one message, and messages already read into the bus's queue no
        // longer make its descriptor readable, so the queue is emptied before polling.
        while ((processed = sd_bus_process (bus, nullptr)) > 0)
        {
        }

        if (processed < 0)
        {
            tellMissing ("lost the system bus (" + describe (nullptr, processed) + ")", sleepConsequence);
            return;
        }

        // Asked before the poll events are fetched, so that a request still waiting to be written
        // is counted in them.
        if (std::exchange (lockWanted, false))
            askForLock();

        pollfd descriptors[] { { sd_bus_get_fd (bus), (short) sd_bus_get_events (bus), 0 }, { stopSignal.getDescriptor(), POLLIN, 0 } };

        // After an interrupted poll both revents are still 0, and the loop simply goes round
        // again.
        if (::poll (descriptors, 2, pollTimeoutOf (bus)) < 0 && errno != EINTR)
            return;

        if (descriptors[1].revents != 0)
            return;
    }
}

void LogindSleep::askForLock()
{
    const auto error = sd_bus_call_method_async (bus, nullptr, logindService, logindPath, managerInterface, "Inhibit", onLockTaken, this, "ssss",
                                                 "sleep", "Pelvano", "The panel keeps the interface's state across sleep", "delay");

    if (error < 0)
        tellMissing ("no system bus (" + describe (nullptr, error) + ")", sleepConsequence);
}

int LogindSleep::onMatchInstalled (sd_bus_message* reply, void* self, sd_bus_error*)
{
    if (const auto* error = sd_bus_message_get_error (reply))
        static_cast<LogindSleep*> (self)->tellMissing ("no sleep signals on the system bus (" + describe (error, 0) + ")", sleepConsequence);

    return 1;
}

// The copy is close-on-exec: a program started from this process would otherwise keep the lock
// open after it was given back.
int LogindSleep::onLockTaken (sd_bus_message* reply, void* self, sd_bus_error*)
{
    if (const auto* error = sd_bus_message_get_error (reply))
    {
        static_cast<LogindSleep*> (self)->tellMissing ("no login manager on the system bus (" + describe (error, 0) + ")", "sleep does not wait for the panel");
        return 1;
    }

    int descriptor = -1;

    // The descriptor belongs to the message: the lock is a copy of it.
    if (sd_bus_message_read (reply, "h", &descriptor) >= 0)
        static_cast<LogindSleep*> (self)->keepLock (fcntl (descriptor, F_DUPFD_CLOEXEC, 3));

    return 1;
}

int LogindSleep::onPrepareForSleep (sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& sleep = *static_cast<LogindSleep*> (self);
    int goingToSleep = 0;

    if (sd_bus_message_read (message, "b", &goingToSleep) < 0)
        return 0;

    if (goingToSleep != 0)
    {
        std::intptr_t requestId = 0;

        {
            // The number is stored before the listener hears of it, so allow() may be called from
            // within sleepComing. The guard ends before that call, because allow() takes the same
            // mutex.
            const std::lock_guard<std::mutex> guard (sleep.lock);
            requestId = sleep.nextRequestId++;
            sleep.waitingRequest = requestId;
        }

        sleep.listener.sleepComing (requestId);
        return 0;
    }

    // A sleep that was never allowed has given its lock up by now.
    sleep.releaseLock();
    sleep.listener.wokeUp();
    sleep.lockWanted = true;
    return 0;
}

void LogindSleep::tellMissing (const std::string& what, const std::string& consequence)
{
    if (! std::exchange (toldMissing, true))
        missingPieces.report (what, consequence);
}

// Closes a lock still held before storing the new one, so that a forgotten descriptor cannot go on
// delaying sleep.
void LogindSleep::keepLock (int descriptor)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (lockDescriptor >= 0)
        ::close (lockDescriptor);

    lockDescriptor = descriptor;
}

void LogindSleep::releaseLock()
{
    const std::lock_guard<std::mutex> guard (lock);
    dropLock();
}

void LogindSleep::dropLock()
{
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);

    lockDescriptor = -1;
    waitingRequest = 0;
}

void LogindSleep::allow (std::intptr_t requestId)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Only the waiting request counts: with 2 waiting, a late allow (1) does nothing, and a second
    // allow (2) finds the number already cleared to 0, which stands for no request.
    if (requestId != 0 && requestId == waitingRequest)
        dropLock();
}
} // namespace platform
