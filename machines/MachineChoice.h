#pragma once

#include "platform/Machine.h"

#include <memory>

namespace platform
{
/** The machine the panel runs on, as $PELVANO_MACHINE asks: "linux" for this computer's own
    audio stack, "simulator" for the simulator process (waited for when none answers yet),
    "simulated" for a simulated interface inside this process. Unset, it is the simulator when
    one answers at its socket, else this computer's. Any other value is told on stderr and taken
    as unset. */
std::shared_ptr<Machine> createDefaultMachine();
} // namespace platform
