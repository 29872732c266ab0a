#pragma once

#include <mutex>
#include <set>
#include <string>

namespace platform
{
/** Tells the user, in one line on stderr, about each part of the system a machine has to do
    without, and what that leaves out. A machine tells each once. */
class MissingPieces final
{
public:
    void report (const std::string& what, const std::string& consequence);

private:
    std::mutex lock;
    std::set<std::string> told;
};
} // namespace platform
