#pragma once

namespace platform
{
/** POSIX-shaped sleep, measured by the machine's clock; returns the seconds left unslept (0).
    It lives in this namespace because the host's own sleep has the same name. */
unsigned int sleep (unsigned int seconds);
} // namespace platform
