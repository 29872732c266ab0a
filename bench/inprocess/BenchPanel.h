#pragma once

#include "inprocess/BoundPanel.h"
#include "inprocess/MessageLoopTurns.h"
#include "inprocess/WriteStamp.h"
#include "machines/simulated/SimulatedMachine.h"

/** The full-size panel on a simulated machine of its own, with the Pelvano plugged in and
    arrived, as a user sees it a moment after the start. */
class BenchPanel final
{
public:
    BenchPanel();
    ~BenchPanel();

    /** Handles what is pending and waits until the panel's one-shot timers have run. */
    void settle();

    std::shared_ptr<platform::SimulatedMachine> machine;
    std::shared_ptr<WriteStamp> stamp;
    platform::ObjectId pelvanoAudio = 0;
    std::unique_ptr<MainComponent> panel;
};
