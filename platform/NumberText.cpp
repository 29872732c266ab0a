/*
 * Converts text with strtod and accepts it only if the conversion stops exactly at its end, so
 * "48k" fails.
 */
#include "platform/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace platform
{
std::optional<double> parseNumberText (const std::string& text)
{
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return std::nullopt;

    // strtod never clears errno, so an old error would reject a good number.
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    // "1e999" fails by errno; "inf" and "nan" parse without error and fail as not finite.
    if (errno != 0 || end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace platform
