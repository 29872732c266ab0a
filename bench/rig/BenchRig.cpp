/*
 * Puts the simulated cards, USB device, system bus and PipeWire session together into one rig. The
 * constructor plugs in the Pelvano; start() must then succeed before programs or this process use
 * the session. Child programs get the rig through a merged environment, while this process is
 * switched over by useInThisProcess(). The Pulse server is optional and started separately.
 */
#include "rig/BenchRig.h"

#include "support/Eventually.h"

#include <filesystem>

BenchRig::BenchRig() :
    alsa (root.getFile().getChildFile ("alsa")),
    bus (root.getFile().getChildFile ("bus")),
    pipeWire ({ linuxtest::PipeWireRig::pelvanoSink() })
{
    // Plugged in under the card index AlsaRig uses for the Pelvano, so the USB device and the ALSA
    // card belong together.
    usb.plugPelvano (AlsaRig::pelvanoCardIndex);
}

std::string BenchRig::start()
{
    // Checked first, so that a missing preload is named before the session is started.
    if (! UsbTestbed::isInMockEnvironment())
        return "the benchmark does not run under umockdev's preload";

    if (! bus.isRunning())
        return "the private system bus with its logind stand-in did not start";

    return pipeWire.start();
}

PanelProcess::Environment BenchRig::getProgramEnvironment() const
{
    PanelProcess::Environment environment;

    for (const auto& piece : { alsa.getEnvironment(), usb.getEnvironment(), bus.getEnvironment(), pipeWire.getClientEnvironment() })
        environment.insert (piece.begin(), piece.end());

    return environment;
}

void BenchRig::useInThisProcess() const
{
    alsa.useInThisProcess();
    bus.useInThisProcess();
    pipeWire.useInThisProcess();
}

std::optional<std::string> BenchRig::startPulseServer()
{
    // The session's runtime folder is the server's too: its socket appears in there.
    const auto socket = pipeWire.getFolder() + "/runtime/pulse/native";
    pulseServer = pipeWire.startProgram ({ "pipewire-pulse" }, "pipewire-pulse.log");

    // The wait also ends when the server exits, so a failed start need not use up the whole
    // timeout; the second check then tells the two endings apart.
    if (! linuxtest::eventually ([&]
                                 { return std::filesystem::exists (socket) || ! pulseServer->isRunning(); }) ||
        ! pulseServer->isRunning())
        return std::nullopt;

    return "unix:" + socket;
}

pid_t BenchRig::getPulseServerPid() const
{
    // Gives -1 until startPulseServer() has been called.
    return pulseServer != nullptr ? pulseServer->getPid() : -1;
}

std::string BenchRig::getSinkState() const
{
    const auto sink = pipeWire.findNode (linuxtest::PipeWireRig::pelvanoSink().name);
    // Looks the node up anew on each call, so a sink that appears or goes between calls is
    // noticed.
    return sink.has_value() ? pipeWire.stateOf (*sink) : std::string();
}

bool BenchRig::waitForSuspendedSink() const
{
    // WirePlumber suspends a sink 5 s after it last ran; the rest is the session's own pace.
    constexpr std::chrono::seconds suspendTimeout { 20 };
    return linuxtest::eventually ([this]
                                  { return getSinkState() == "suspended"; },
                                  suspendTimeout);
}

std::unique_ptr<linuxtest::ChildProgram> BenchRig::playMusic (int seconds) const
{
    return pipeWire.playMusic (linuxtest::PipeWireRig::pelvanoSink().name, seconds);
}
