#pragma once

#include "state/ControlCommand.h"

#include <ostream>

/** The preset verbs that touch only preset files: list, delete, export, import. */
int runPresetFileVerb (const ctl::Request& request, std::ostream& out, std::ostream& err);
