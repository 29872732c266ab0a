#pragma once

#include <optional>
#include <string>

namespace platform
{
/** The finite number a command-line argument is, all of it and nothing else (no leading
    blanks, no trailing text); nothing otherwise. */
std::optional<double> parseNumberText (const std::string& text);
} // namespace platform
