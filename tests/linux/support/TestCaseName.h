#pragma once

#include <cctype>
#include <string>

namespace linuxtest
{
/** A table row's words as a test name: its letters and digits alone. */
inline std::string testCaseName (const std::string& words)
{
    std::string name;

    for (const auto c : words)
        if (std::isalnum ((unsigned char) c))
            name += c;

    return name;
}
} // namespace linuxtest
