#include "HwCommandLine.h"

#include "machines/simulator-link/SimulatorServer.h"
#include "machines/simulator-link/SimulatorSocketPath.h"
#include "state/Preset.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
/** Serves until SIGINT or SIGTERM, which every thread leaves to the main one, or until a quit
    control, which ends it the same way. */
/** The Pelvano as a preset has it: each channel at what the preset writes it at, its rate. */
void takePresetState (platform::SimulatorServer& server, const Preset& preset)
{
    auto& machine = server.getMachine();

    for (int i = 0; i < ControlState::channels; ++i)
        machine.setOutputVolumeDb (server.getPelvanoObject(), (std::uint32_t) (i + 1), (float) preset.state.outputDecibels (i));

    if (preset.rate.has_value())
        machine.setNominalRate (server.getPelvanoObject(), *preset.rate);
}

int serve (const std::string& socketPath, const std::optional<Preset>& preset)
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

    if (preset.has_value())
        takePresetState (server, *preset);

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
    {
        if (parsed.presetFile.empty())
            return serve (socketPath, std::nullopt);

        // Checked whole before anything serves: a bad file starts nothing.
        const auto loaded = presets::read (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (parsed.presetFile.c_str())));

        if (! loaded.preset.has_value())
        {
            std::cerr << "pelvano-hw: " << parsed.presetFile << " was refused: " << loaded.error << "\n";
            return hwcommand::badArguments;
        }

        return serve (socketPath, loaded.preset);
    }

    return hwcommand::run (arguments, socketPath, std::cout, std::cerr);
}
