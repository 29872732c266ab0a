#pragma once

#include <chrono>
#include <functional>

namespace linuxtest
{
/** Polls until the condition holds or the time runs out; whether it held. */
bool eventually (const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds (15));
} // namespace linuxtest
