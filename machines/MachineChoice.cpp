/*
 * Chooses one Machine from the environment variable by exact, case-sensitive comparison and builds
 * it only once chosen. The explicit simulator choice and the fallback both try a connection first,
 * but differ when none is made: the explicit choice still returns a RemoteMachine, the fallback
 * turns to the Linux machine.
 */
#include "machines/MachineChoice.h"

#include "machines/linux/LinuxMachine.h"
#include "machines/linux/PipeWireAudioGraph.h"
#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "machines/simulator-link/SimulatorSocketPath.h"

#include <cstdio>
#include <cstdlib>

namespace platform
{
namespace
{
std::shared_ptr<Machine> linuxMachine()
{
    return std::make_shared<LinuxMachine> ([]
                                           { return PipeWireAudioGraph::connect(); });
}

std::shared_ptr<Machine> simulatorMachine()
{
    // The same path serves the first attempt and, if that fails, the machine returned without a
    // link.
    const auto path = simulatorSocketPath();

    if (auto remote = RemoteMachine::connect (path))
        return remote;

    // Without a link yet, the machine looks for the simulator until one answers.
    return std::make_shared<RemoteMachine> (path, ScopedFd());
}
} // namespace

std::shared_ptr<Machine> createDefaultMachine()
{
    const char* asked = std::getenv ("PELVANO_MACHINE");
    const std::string name = asked != nullptr ? asked : "";

    if (name == "linux")
        return linuxMachine();

    if (name == "simulator")
        return simulatorMachine();

    if (name == "simulated")
        return createLocalMachine();

    if (! name.empty())
        std::fprintf (stderr, "Pelvano: PELVANO_MACHINE=%s is none of linux, simulator, simulated: choosing as when it is unset\n", name.c_str());

    // A single attempt: a null result moves on to the Linux machine.
    if (auto remote = RemoteMachine::connect (simulatorSocketPath()))
        return remote;

    return linuxMachine();
}
} // namespace platform
