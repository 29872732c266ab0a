/*
 * Opens a panel on a simulated machine and dismantles both in order.
 */
#include "inprocess/BenchPanel.h"

#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

BenchPanel::BenchPanel() :
    machine (std::make_shared<platform::SimulatedMachine>()),
    stamp (std::make_shared<WriteStamp> (machine))
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
    machine->attachUsbDevice (platform::pelvanoUsbDevice());
    // Installed with its devices already attached, before the panel opens and looks for them.
    platform::setMachine (stamp);
    panel = openBoundPanel();
}

BenchPanel::~BenchPanel()
{
    // Goes first, while the machine it was opened on is still installed.
    panel = nullptr;
    platform::setMachine (nullptr);
    machine->waitForPowerChanges();
    forgetBoundDevices();
}

void BenchPanel::settle()
{
    ::settle (*panel);
}
