/*
 * Picks the socket's path from the environment, taking an empty variable as unset.
 */
#include "machines/simulator-link/SimulatorSocketPath.h"

#include <cstdlib>
#include <unistd.h>

namespace platform
{
namespace
{
std::string environment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? std::string (value) : std::string();
}
} // namespace

std::string simulatorSocketPath()
{
    if (const auto chosen = environment ("PELVANO_HW_SOCKET"); ! chosen.empty())
        return chosen;

    // A relative directory is passed over, since its meaning would change with each process's
    // working directory.
    if (const auto runtime = environment ("XDG_RUNTIME_DIR"); ! runtime.empty() && runtime.front() == '/')
        return runtime + "/pelvano/hw.sock";

    return "/tmp/pelvano-" + std::to_string (::getuid()) + "/hw.sock";
}
} // namespace platform
