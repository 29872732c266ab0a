#pragma once

#include <string>

namespace platform
{
/** Tells the user, in one line on stderr, about a part of the system the machine has to do
    without, and what that leaves out. Each text is told once per run. */
void reportMissingPiece (const std::string& what, const std::string& consequence);
} // namespace platform
