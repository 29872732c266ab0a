#pragma once

#include "startup/ProgramRuns.h"

/** The panel as a program whose first frame is that of a bound panel: its controls shown, and the
    read-out showing the rate the interface runs at (an unbound panel says there why there is none).
    It starts at full size, where the read-out's picture is known; on a first start it would open
    at half size. */
Program boundPanelProgram (const Program& panel, int rate);
