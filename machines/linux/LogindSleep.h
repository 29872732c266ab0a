#pragma once

#include "machines/linux/MissingPieces.h"
#include "machines/linux/WakeSignal.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform
{
/** Sleep and wake as logind announces them on the system bus. A delay inhibitor lock holds
    every sleep back until the program allows it (or logind's delay runs out); after each wake a
    new lock is taken. All of it runs on a thread of this object, which also connects to the bus,
    so that nothing waits for the bus at start. */
class LogindSleep final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The system is about to sleep once this request is allowed. */
        virtual void sleepComing (std::intptr_t requestId) = 0;

        virtual void wokeUp() = 0;
    };

    LogindSleep (Listener& listenerToTell, MissingPieces& missing);
    ~LogindSleep();

    LogindSleep (const LogindSleep&) = delete;
    LogindSleep& operator= (const LogindSleep&) = delete;

    /** Lets the sleep of that request go on: gives the lock back. */
    void allow (std::intptr_t requestId);

private:
    static int onPrepareForSleep (sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLockTaken (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onMatchInstalled (sd_bus_message* reply, void* self, sd_bus_error* error);

    void run();
    bool connect();
    void askForLock();
    void keepLock (int descriptor);
    void releaseLock();

    /** Closes the lock; the caller holds `lock`. */
    void dropLock();
    void serve();

    /** The first thing that stops sleep and wake from being followed; what follows from it is not told. */
    void tellMissing (const std::string& what, const std::string& consequence);

    Listener& listener;
    MissingPieces& missingPieces;
    bool toldMissing = false;
    sd_bus* bus = nullptr;
    bool lockWanted = false;

    std::mutex lock;
    int lockDescriptor = -1;
    std::intptr_t waitingRequest = 0, nextRequestId = 1;

    WakeSignal stopSignal;
    std::thread thread;
};
} // namespace platform
