#pragma once

#include "rig/BenchRig.h"
#include "startup/ProgramRuns.h"

/** The panel and a desktop mixer showing the same sink, on screen together while music plays into
    it: the processor time each used over the same seconds, and how often their pictures changed
    in the looks taken afterwards. */
struct MusicFigures
{
    double panelMs = 0.0, mixerMs = 0.0;
    double pulseServerMs = 0.0; ///< the protocol server that only the mixer uses, over the same seconds
    int panelChanges = 0, mixerChanges = 0, looks = 0;
};

/** pavucontrol on the Output Devices tab, through pipewire-pulse on the rig's session, against the
    panel; nothing (after a line on stderr) if either never showed. */
std::optional<MusicFigures> measureMusic (BenchRig& rig, ProgramRuns& runs, XServer& server, const Program& panel, int seconds);
