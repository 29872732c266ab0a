/*
 * Turns command-line arguments into a Parsed value and carries requests to a simulator over its
 * socket. parse recognises the command, checks the number of arguments and leaves their values to
 * one helper per command, so a bad line is refused before anything is sent. A refusal travels as a
 * non-empty error string, which callers must test before they look at kind. run sends a single
 * control request, maps the outcome to an exit code, and writes the answer to out or the problem
 * to err.
 */
#include "HwCommandLine.h"

#include "machines/simulated/SimulatedDevices.h"
#include "machines/simulator-link/RemoteMachine.h"
#include "platform/NumberText.h"
#include "platform/UnixSocket.h"

#include "ProgramVersion.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace hwcommand
{
namespace
{
/** How long a simulator may take to end after answering a quit. */
constexpr int quitDeadlineMs = 10000;

/** Waits until nothing takes connections at the path any more: the old simulator has let go of
    it, so a new one started next keeps it. */
bool waitUntilNothingListens (const std::string& socketPath)
{
    const auto deadline = platform::deadlineAfter (quitDeadlineMs);

    // Each round is a fresh connection attempt, and the first one that fails ends the wait with
    // success. The deadline is looked at only after a connection succeeded, so a simulator that
    // disappears at the last moment still counts as gone.
    while (platform::connectToSocket (socketPath).isValid())
    {
        // A deadline of 0 ms from now is the current time, in the same clock as the deadline
        // above.
        if (platform::deadlineAfter (0) >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

using Action = platform::HwControl::Action;

// Sets the error alone. kind keeps its default, help, so a caller that skipped the error check
// would take a refusal for a request for help.
Parsed refuse (std::string error)
{
    Parsed parsed;
    parsed.error = std::move (error);
    return parsed;
}

Parsed withControl (platform::HwControl control)
{
    Parsed parsed;
    parsed.kind = Parsed::Kind::control;
    parsed.control = control;
    return parsed;
}

// Checks both texts against the limits of the device description, not against the running
// simulator, so a bad value is refused even when no simulator is there.
Parsed parseVolume (const std::string& channelText, const std::string& decibelsText)
{
    const auto device = platform::pelvanoAudioDevice();
    const auto channel = platform::parseNumberText (channelText);
    const auto decibels = platform::parseNumberText (decibelsText);

    // Comparing with floor refuses fractions: "1.5" gives 1.5 against 1. The order matters too, as
    // has_value must be tested before the value is used.
    if (! channel.has_value() || *channel != std::floor (*channel) || *channel < 1 || *channel > (double) device.outputVolumesDb.size())
        return refuse ("the channel must be a number from 1 to " + std::to_string (device.outputVolumesDb.size()) + ", not \"" + channelText + "\"");

    // Both limits are themselves accepted. A NaN would pass these two comparisons, so the check
    // relies on parseNumberText giving no value for "nan".
    if (! decibels.has_value() || *decibels < device.minimumDb || *decibels > device.maximumDb)
        return refuse ("the volume must be a number of dB from " + std::to_string ((int) device.minimumDb) + " to 0, not \"" + decibelsText + "\"");

    platform::HwControl control;
    control.action = Action::volume;
    // The cast loses nothing, because the value is known by now to be a whole number from 1 to the
    // channel count. The number is sent as typed, counted from 1.
    control.channel = (std::uint32_t) *channel;
    control.decibels = (float) *decibels;
    return withControl (control);
}

Parsed parseRate (const std::string& rateText)
{
    const auto rates = platform::pelvanoAudioDevice().acceptedRates;
    const auto rate = platform::parseNumberText (rateText);

    // The rate must equal an accepted one exactly; there is no rounding to the nearest, so "12345"
    // is refused.
    if (! rate.has_value() || std::find (rates.begin(), rates.end(), *rate) == rates.end())
    {
        std::string list;

        // The separator is left out while the list is still empty, so the text has no leading
        // comma.
        for (const auto r : rates)
            list += (list.empty() ? "" : ", ") + std::to_string ((int) r);

        return refuse ("the rate must be one of " + list + " Hz, not \"" + rateText + "\"");
    }

    platform::HwControl control;
    control.action = Action::rate;
    control.rate = *rate;
    return withControl (control);
}

Parsed parseMute (const std::string& state)
{
    if (state != "on" && state != "off")
        return refuse ("mute takes on or off, not \"" + state + "\"");

    platform::HwControl control;
    control.action = Action::mute;
    // Only "on" and "off" get this far, so anything that is not "on" means off.
    control.on = state == "on";
    return withControl (control);
}

Parsed parseSignal (const std::string& name)
{
    const auto signal = platform::outputSignalNamed (name);

    if (! signal.has_value())
        return refuse ("signal takes tone, music or silence, not \"" + name + "\"");

    platform::HwControl control;
    control.action = Action::signal;
    control.signal = *signal;
    return withControl (control);
}

// Serves parse twice: to tell whether a command is known, and to pick its action. A new command
// without arguments needs a row here to be accepted, as argumentCountOf already gives 0 for it.
std::optional<Action> plainAction (const std::string& command)
{
    const std::pair<const char*, Action> plain[] = {
        { "status", Action::status }, { "unplug", Action::unplug }, { "plug", Action::plug }, { "sleep", Action::sleep }, { "wake", Action::wake }, { "quit", Action::quit }
    };

    for (const auto& [name, action] : plain)
        if (command == name)
            return action;

    return std::nullopt;
}

// Gives 0 for names it does not know as well, so parse has to refuse unknown commands before it
// asks for a count.
std::size_t argumentCountOf (const std::string& command)
{
    if (command == "volume")
        return 2;

    return command == "rate" || command == "mute" || command == "signal" || command == "load" ? 1 : 0;
}
} // namespace

std::string usage()
{
    return "usage: pelvano-hw serve | load PRESET | status | volume CH DB | rate HZ | mute on|off | unplug | plug | sleep | wake | signal tone|music|silence | quit | --help | --version\n"
           "The simulated Pelvano interface: serve runs it and quit ends it; the other commands talk to it at\n"
           "$PELVANO_HW_SOCKET, else $XDG_RUNTIME_DIR/pelvano/hw.sock. CH is 1 to 8, DB -96 to 0.\n";
}

Parsed parse (const std::vector<std::string>& arguments)
{
    // Must come first, since front() on an empty vector is undefined.
    if (arguments.empty())
        return refuse ("a command is missing");

    const auto& command = arguments.front();
    const std::vector<std::string> rest (arguments.begin() + 1, arguments.end());

    // Returns before the argument count is checked, so extra words after help are ignored. A
    // default Parsed already means help.
    if (command == "help" || command == "--help" || command == "-h")
        return Parsed();

    if (command == "--version")
    {
        Parsed parsed;
        parsed.kind = Parsed::Kind::version;
        return parsed;
    }

    if (command != "serve" && command != "load" && command != "volume" && command != "rate" && command != "mute" && command != "signal" && ! plainAction (command).has_value())
        return refuse ("unknown command \"" + command + "\"");

    // After this check the helpers below can index rest without testing its size.
    if (rest.size() != argumentCountOf (command))
        return refuse (command + " takes " + std::to_string (argumentCountOf (command)) + " argument(s), not " + std::to_string (rest.size()));

    // load is serve with a preset: both give the same kind, and presetFile tells them apart.
    if (command == "serve" || command == "load")
    {
        Parsed parsed;
        parsed.kind = Parsed::Kind::serve;
        parsed.presetFile = command == "load" ? rest[0] : std::string();
        return parsed;
    }

    if (command == "volume")
        return parseVolume (rest[0], rest[1]);

    if (command == "rate")
        return parseRate (rest[0]);

    if (command == "mute")
        return parseMute (rest[0]);

    if (command == "signal")
        return parseSignal (rest[0]);

    platform::HwControl control;
    // The dereference holds because unknown names were refused above, and each known command
    // missing from the plain table has returned by now.
    control.action = *plainAction (command);
    return withControl (control);
}

int run (const std::vector<std::string>& arguments, const std::string& socketPath, std::ostream& out, std::ostream& err)
{
    const auto parsed = parse (arguments);

    if (! parsed.error.empty())
    {
        err << "pelvano-hw: " << parsed.error << "\n"
            << usage();
        return badArguments;
    }

    if (parsed.kind == Parsed::Kind::help)
    {
        out << usage();
        return done;
    }

    if (parsed.kind == Parsed::Kind::version)
    {
        out << "pelvano-hw " << programversion::number << "\n"
            << programversion::notice;
        return done;
    }

    // A valid serve carries no control to send. The program's main handles it before calling this
    // function, so only another caller gets here.
    if (parsed.kind == Parsed::Kind::serve)
    {
        err << "pelvano-hw: serve runs the simulator itself, not a request to it\n";
        return badArguments;
    }

    platform::Request request;
    request.type = platform::MessageType::control;
    request.control = parsed.control;
    const auto reply = platform::RemoteMachine::request (socketPath, request);

    // No reply means that nothing usable came back from the path. A reply with a non-zero status,
    // tested next, means a simulator answered and refused, for example a volume change while the
    // interface is unplugged.
    if (! reply.has_value())
    {
        err << "pelvano-hw: no simulator answers at " << socketPath << " (start one with: pelvano-hw serve)\n";
        return failed;
    }

    if (reply->status != 0)
    {
        err << "pelvano-hw: " << reply->text << "\n";
        return failed;
    }

    // The answer to a quit arrives while the simulator may still be serving. Holding back success
    // until the path is free lets a script start a new simulator straight after this command.
    if (parsed.control.action == platform::HwControl::Action::quit && ! waitUntilNothingListens (socketPath))
    {
        err << "pelvano-hw: the simulator at " << socketPath << " answered the quit but still runs\n";
        return failed;
    }

    out << reply->text << "\n";
    return done;
}
} // namespace hwcommand
