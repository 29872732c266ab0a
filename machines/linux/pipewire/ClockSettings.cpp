#include "machines/linux/pipewire/ClockSettings.h"

#include <cctype>
#include <cstdlib>

namespace linuxaudio
{
namespace
{
int parseRate (const char* value)
{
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

std::vector<int> parseRateList (const std::string& text)
{
    std::vector<int> rates;
    std::size_t i = 0;

    while (i < text.size())
    {
        if (! std::isdigit ((unsigned char) text[i]))
        {
            ++i;
            continue;
        }

        std::size_t end = i;

        while (end < text.size() && std::isdigit ((unsigned char) text[end]))
            ++end;

        rates.push_back (std::atoi (text.substr (i, end - i).c_str()));
        i = end;
    }

    return rates;
}

bool ClockSettings::apply (const std::string& key, const char* value)
{
    if (key == "clock.rate")
        return assign (clockRate, parseRate (value));

    if (key == "clock.force-rate")
        return assign (forceRate, parseRate (value));

    if (key == "clock.allowed-rates")
        return assign (allowed, value == nullptr ? std::vector<int>() : parseRateList (value));

    return false;
}

std::vector<int> ClockSettings::allowedRates() const
{
    if (! allowed.empty())
        return allowed;

    return clockRate > 0 ? std::vector<int> { clockRate } : std::vector<int>();
}
} // namespace linuxaudio
