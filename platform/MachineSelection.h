#pragma once

#include "platform/Machine.h"

#include <memory>

namespace platform
{
/** Puts a machine under the platform calls. The registrations made on the previous machine end
    with it; nothing is reported from it afterwards. Until a machine is put there, and after a
    null one, the platform stands on an absent machine (see AbsentMachine). Call it on the
    message thread while no platform call is in progress. */
void setMachine (std::shared_ptr<Machine> machine);

/** The machine in use. */
std::shared_ptr<Machine> getMachine();
} // namespace platform
