#pragma once

namespace platform
{
/** An event descriptor that wakes a thread out of poll(): for a stop, or for work to pick up. */
class WakeSignal final
{
public:
    WakeSignal();
    ~WakeSignal();

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

    /** The descriptor to poll for reading; -1 when the system gave none. */
    int getDescriptor() const noexcept { return fd; }

    void raise();

    /** Takes back every raise so far. */
    void clear();

private:
    int fd;
};
} // namespace platform
