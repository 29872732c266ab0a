#pragma once

#include "startup/ProgramRuns.h"

/** The real panel, on the machine its environment chooses; its first frame shows the fader knobs. */
Program panelProgram (const PanelProcess::Environment& environment);

/** The reference: the empty JUCE window built with the panel's flags; its first frame, its fill. */
Program emptyWindowProgram (const PanelProcess::Environment& environment);
