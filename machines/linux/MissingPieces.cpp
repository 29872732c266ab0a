#include "machines/linux/MissingPieces.h"

#include <cstdio>

namespace platform
{
void MissingPieces::report (const std::string& what, const std::string& consequence)
{
    const auto line = "Pelvano: " + what + ": " + consequence + "\n";
    const std::lock_guard<std::mutex> guard (lock);

    if (told.insert (line).second)
        std::fputs (line.c_str(), stderr);
}
} // namespace platform
