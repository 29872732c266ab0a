#include "machines/linux/WakeSignal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{
WakeSignal::WakeSignal() :
    fd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (fd >= 0)
        ::close (fd);
}

void WakeSignal::raise()
{
    const std::uint64_t one = 1;

    // A full counter already wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
}

void WakeSignal::clear()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
}
} // namespace platform
