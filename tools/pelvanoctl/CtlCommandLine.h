#pragma once

#include "state/ControlCommand.h"

#include <ostream>

/** The pelvanoctl command: a request carried out by the running panel when there is one, else on
    the interface and in the panel's settings file directly. */
namespace ctl
{
/** Carries a request out: the answer to out, problems to err; returns the exit code. */
int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
} // namespace ctl
