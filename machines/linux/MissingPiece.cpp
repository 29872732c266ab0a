/*
 * Prints a missing part of the system on stderr when its whole line is new to a mutex-guarded set
 * kept for the run.
 */
#include "machines/linux/MissingPiece.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace platform
{
void reportMissingPiece (const std::string& what, const std::string& consequence)
{
    static std::mutex lock;
    static std::set<std::string> told;

    const auto line = "Pelvano: " + what + ": " + consequence + "\n";
    const std::lock_guard<std::mutex> guard (lock);

    if (told.insert (line).second)
        std::fputs (line.c_str(), stderr);
}
} // namespace platform
