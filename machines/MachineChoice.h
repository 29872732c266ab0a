#pragma once

#include "platform/Machine.h"

#include <memory>

namespace platform
{
/** The machine the panel runs on: the simulator process's when one answers at its socket,
    else this process's own. */
std::shared_ptr<Machine> createDefaultMachine();
} // namespace platform
