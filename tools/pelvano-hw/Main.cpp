#include "HwCommandLine.h"

#include "machines/simulator-link/SimulatorServer.h"
#include "machines/simulator-link/SimulatorSocketPath.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
/** Serves until SIGINT or SIGTERM, which every thread leaves to the main one, or until a quit
    control, which ends it the same way. */
int serve (const std::string& socketPath)
{
    sigset_t endSignals;
    sigemptyset (&endSignals);
    sigaddset (&endSignals, SIGINT);
    sigaddset (&endSignals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &endSignals, nullptr);

    platform::SimulatorServer server;
    std::string error;

    if (! server.start (socketPath, error, []
                        { ::kill (::getpid(), SIGTERM); }))
    {
        std::cerr << "pelvano-hw: " << error << "\n";
        return hwcommand::failed;
    }

    std::cout << "pelvano-hw: the simulated Pelvano is serving at " << socketPath << std::endl;

    int received = 0;
    sigwait (&endSignals, &received);
    server.stop();
    return hwcommand::done;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto socketPath = platform::simulatorSocketPath();

    if (const auto parsed = hwcommand::parse (arguments); parsed.kind == hwcommand::Parsed::Kind::serve && parsed.error.empty())
        return serve (socketPath);

    return hwcommand::run (arguments, socketPath, std::cout, std::cerr);
}
