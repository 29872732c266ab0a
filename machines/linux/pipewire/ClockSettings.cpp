/*
 * Keeps the two clock rates up to date from single key events and tells the caller whether a value
 * really changed, so that repeated events cause no further reports.
 */
#include "machines/linux/pipewire/ClockSettings.h"

#include <cstdlib>

namespace linuxaudio
{
namespace
{
int parseRate (const char* value)
{
    // A removed key and text without a leading number both read as 0.
    return value == nullptr ? 0 : std::atoi (value);
}

template <typename Value>
bool assign (Value& target, Value value)
{
    if (target == value)
        return false;

    target = std::move (value);
    return true;
}
} // namespace

bool ClockSettings::apply (const std::string& key, const char* value)
{
    if (key == "clock.rate")
        return assign (clockRate, parseRate (value));

    if (key == "clock.force-rate")
        return assign (forceRate, parseRate (value));

    return false;
}
} // namespace linuxaudio
