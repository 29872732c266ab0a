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
    WirePlumber with Debian's own settings under private runtime, configuration, state and home
    folders (fresh each time, since WirePlumber restores saved volumes), without a D-Bus session,
    and one or more sound cards as a desktop's session manager makes them: a Device per card and
    its sink, made by PipeWire's own ALSA sink (api.alsa.pcm.sink) over ALSA PCMs of the rig's
    own, under the names and with the properties a desktop gives them (a program of the rig's
    exports them, since no kernel card can exist here).

    The test process's own PipeWire clients reach it once useInThisProcess() was called; the
    programs run through it (pw-cli, pw-metadata, wpctl, pw-cat) get its environment. */
class PipeWireRig final
{
public:
    /** A card's sink node in one profile: its name and every property it is made with (the
        Device's id is added when it is made), and the properties of the card's Device. */
    struct Sink
    {
        std::string name;
        std::map<std::string, std::string> properties, device;
    };

    /** The profiles WirePlumber offers an eight-output USB card. */
    enum class Profile
    {
        surround71, // its default: FL FR RL RR FC LFE SL SR over ALSA's surround71 PCM
        proAudio,   // AUX0..AUX7 over hw:, in hardware order
        stereo      // FL FR over front:
    };

    /** The interface's sink on kernel card 7 in a profile, as a desktop makes it. */
    static Sink pelvanoSink (Profile profile = Profile::surround71);

    /** A sink of a second, stereo card that is not the interface. */
    static Sink otherCardSink (int cardIndex);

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

    /** The node's state as pw-cli tells it ("running", "idle", "suspended"), empty for none. */
    std::string stateOf (std::uint32_t node) const;

    /** A Props value of a node as pw-dump shows it ("[ 0.5, 1.0 ]", "false"), or nothing. */
    std::optional<std::string> readProp (std::uint32_t node, const std::string& key) const;

    /** The settings metadata's value for the key, as pw-metadata lists it. */
    std::optional<std::string> readSetting (const std::string& key) const;

    /** Plays an eight-channel, full-scale 1 kHz sine into the sink for this many seconds. */
    std::unique_ptr<ChildProgram> playTone (const std::string& sinkName, int seconds) const;

    /** Plays the simulated interface's music, different on every channel, on a 1 kHz carrier. */
    std::unique_ptr<ChildProgram> playMusic (const std::string& sinkName, int seconds) const;

    /** Plays a full-scale 1 kHz sine on one of the sink's channel positions, silence on the others. */
    std::unique_ptr<ChildProgram> playToneOn (const Sink& sink, const std::string& position, int seconds) const;

    /** Kills the daemon with SIGKILL, as a crash would end it. */
    void killDaemon();

    /** Starts the daemon and WirePlumber again after killDaemon, as a desktop restarts them,
        and the cards come back with new objects. */
    std::string restart();

    /** A card comes to the running session later, as WirePlumber makes a card's device and node
        only once it runs (at a login, after the card arrived). Empty once its sink is there. */
    std::string addCard (const Sink& sink);

    /** The user switches a card (by its place in the list) to another profile: its sink goes and
        the profile's sink comes, on the same Device. Empty once the new sink is there. */
    std::string switchProfile (std::size_t card, const Sink& profileSink);

    /** What the daemon and WirePlumber logged, for a failure's message. */
    std::string logs() const;

private:
    void writeConfiguration() const;
    void writeCard (std::size_t card) const;
    std::string startDaemons();
    std::unique_ptr<ChildProgram> startCardProgram (std::size_t card) const;
    bool sinksAreThere() const;
    std::unique_ptr<ChildProgram> play (const std::string& sinkName, const std::string& positions, const std::string& name, int seconds,
                                        const std::function<double (std::uint32_t, double)>& sampleAt) const;

    std::vector<Sink> sinks;
    std::string folder;
    Environment environment;
    std::unique_ptr<ChildProgram> daemon, sessionManager;
    std::vector<std::unique_ptr<ChildProgram>> cards;
    int profileSwitches = 0;
};
} // namespace linuxtest
