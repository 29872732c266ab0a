#pragma once

#include <string>

namespace platform
{
/** The simulator's socket: $PELVANO_HW_SOCKET, else $XDG_RUNTIME_DIR/pelvano/hw.sock, else a
    private folder in /tmp. */
std::string simulatorSocketPath();
} // namespace platform
