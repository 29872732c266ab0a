#pragma once

#include "ChildProgram.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linuxtest
{
/** A PipeWire session of a test's own, needing no sound card and no desktop: the daemon and
    WirePlumber under private runtime, configuration, state and home folders (fresh each time,
    since WirePlumber restores saved volumes), without a D-Bus session, and one or more virtual
    sinks carrying the ALSA properties a real card's node carries.

    The test process's own PipeWire clients reach it once useInThisProcess() was called; the
    programs run through it (pw-cli, pw-metadata, wpctl, pw-cat) get its environment. */
class PipeWireRig final
{
public:
    /** A sink node: its name and the properties it carries on top of an eight-channel sink with
        software volumes that reach its monitor. */
    struct Sink
    {
        std::string name;
        std::map<std::string, std::string> properties;
    };

    /** The sink of an interface named "Pelvano" that ALSA's configuration defines (no kernel
        card): control device and PCM "pelvano". */
    static Sink pelvanoSink();

    /** The same sink as the session manager makes it for a kernel card: it carries the card's
        number, by which the Linux machine pairs a kernel card with its sink. */
    static Sink pelvanoSinkOnKernelCard (int cardIndex);

    /** Allowed rates of the graph, as the daemon's configuration lists them. */
    static constexpr int allowedRates[] = { 44100, 48000, 88200, 96000 };

    explicit PipeWireRig (std::vector<Sink> sinks = { pelvanoSink() });

    /** Ends the programs it started and removes its folders. */
    ~PipeWireRig();

    /** Starts the daemon and WirePlumber and waits until the sinks are there and WirePlumber
        picked a default sink; an empty string then, else what went wrong. */
    std::string start();

    /** Points this process's PipeWire clients at the rig. */
    void useInThisProcess() const;

    /** What another program's PipeWire clients need in its environment to reach the rig: its
        runtime folder alone, none of the folders the daemons keep their configuration in. */
    std::map<std::string, std::string> getClientEnvironment() const;

    const Environment& getEnvironment() const { return environment; }
    const std::string& getFolder() const { return folder; }

    /** Runs a program against the rig; its output and exit status. */
    ProgramResult run (const std::vector<std::string>& command) const;

    /** Starts a program against the rig in the background (log in the rig's folder). */
    std::unique_ptr<ChildProgram> startProgram (const std::vector<std::string>& command, const std::string& logName) const;

    /** The node's id in the graph, by its name. */
    std::optional<std::uint32_t> findNode (const std::string& nodeName) const;

    /** A Props value of a node as pw-dump shows it ("[ 0.5, 1.0 ]", "false"), or nothing. */
    std::optional<std::string> readProp (std::uint32_t node, const std::string& key) const;

    /** The settings metadata's value for the key, as pw-metadata lists it. */
    std::optional<std::string> readSetting (const std::string& key) const;

    /** Plays an eight-channel, full-scale 1 kHz sine into the sink for this many seconds. */
    std::unique_ptr<ChildProgram> playTone (const std::string& sinkName, int seconds) const;

    /** Plays the simulated interface's music, different on every channel, on a 1 kHz carrier. */
    std::unique_ptr<ChildProgram> playMusic (const std::string& sinkName, int seconds) const;

    /** Kills the daemon with SIGKILL, as a crash would end it. */
    void killDaemon();

    /** What the daemon and WirePlumber logged, for a failure's message. */
    std::string logs() const;

private:
    void writeConfiguration() const;
    std::unique_ptr<ChildProgram> play (const std::string& sinkName, const std::string& name, int seconds,
                                        const std::function<double (std::uint32_t, double)>& sampleAt) const;

    std::vector<Sink> sinks;
    std::string folder;
    Environment environment;
    std::unique_ptr<ChildProgram> daemon, sessionManager;
};
} // namespace linuxtest
