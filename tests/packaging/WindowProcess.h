#pragma once

#include "XServer.h"

#include <sys/types.h>

/** The process that owns a top-level window, as it told the window manager; -1 if unknown.
    It finds a program started by a launcher, which does not say whom it started. */
pid_t getWindowProcessId (_XDisplay* connection, XWindowId window);
