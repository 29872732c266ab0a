#include "machines/MachineChoice.h"

#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "machines/simulator-link/SimulatorSocketPath.h"

namespace platform
{
std::shared_ptr<Machine> createDefaultMachine()
{
    if (auto remote = RemoteMachine::connect (simulatorSocketPath()))
        return remote;

    return createLocalMachine();
}
} // namespace platform
