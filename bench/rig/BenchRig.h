#pragma once

#include "PanelProcess.h"
#include "rig/AlsaRig.h"
#include "rig/SystemBusRig.h"
#include "rig/UsbTestbed.h"
#include "startup/TemporaryFolder.h"
#include "support/PipeWireRig.h"

/** The Linux machine's rig of the tests, whole, for the benchmarks: the two ALSA cards, the USB
    testbed with the Pelvano plugged in, the system bus with logind's stand-in, and the PipeWire
    session whose sink pairs with the Pelvano's card. The process must run under umockdev's
    preload (UsbTestbed::runUnderPreload). */
class BenchRig final
{
public:
    BenchRig();

    /** Starts the PipeWire session; an empty string, else what is missing. */
    std::string start();

    /** What a program needs in its environment to run on the rig. */
    PanelProcess::Environment getProgramEnvironment() const;

    /** Makes this process's own ALSA, udev, system bus and PipeWire clients use the rig. */
    void useInThisProcess() const;

    /** Starts pipewire-pulse on the session; the address for PULSE_SERVER, or nothing. */
    std::optional<std::string> startPulseServer();
    pid_t getPulseServerPid() const;

    /** The Pelvano's sink's state as PipeWire tells it ("running", "idle", "suspended"), empty for none. */
    std::string getSinkState() const;

    /** Waits until PipeWire has suspended the Pelvano's sink; false if it did not in time. */
    bool waitForSuspendedSink() const;

    /** Plays the simulated interface's music into the Pelvano's sink. */
    std::unique_ptr<linuxtest::ChildProgram> playMusic (int seconds) const;

private:
    TemporaryFolder root { "pelvano-bench-rig" }; // first: it goes once everything in it has ended
    AlsaRig alsa;
    UsbTestbed usb;
    SystemBusRig bus;
    linuxtest::PipeWireRig pipeWire;
    std::unique_ptr<linuxtest::ChildProgram> pulseServer;
};
