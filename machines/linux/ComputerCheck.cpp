/*
 * Looks for things on this computer that keep the Pelvano from playing as expected, and reports
 * them as text together with the versions of the system's sound software. Each finding is one
 * line, the problem and its remedy parted by a tab, and the helpers append theirs to one shared
 * string. The checks run from an obstacle the caller already knows, through programs holding the
 * card and the PipeWire session, to services that restore saved settings. Remedies are given as
 * advice or commands for the user to run; none is carried out here.
 */
#include "machines/linux/ComputerCheck.h"

#include "machines/linux/AlsaStreams.h"
#include "machines/linux/AlsaSurroundRoute.h"
#include "machines/linux/pipewire/SessionProbe.h"

#include <glob.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform
{
namespace
{
// Unset and empty variables look the same to callers. The null check is needed because a
// std::string must not be built from a null pointer.
std::string environment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? value : "";
}

// A file that is missing or cannot be read gives an empty string, so a search in it finds nothing
// and no finding is added.
std::string readWhole (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string firstLineOf (const std::string& text)
{
    // Without a line break, find gives npos and the whole text is returned.
    return text.substr (0, text.find ('\n'));
}

bool isDevNull (const std::string& path)
{
    struct stat info
    {
    };
    // stat follows links, so a rule linked to /dev/null shows up as a character device. A missing
    // path gives false.
    return ::stat (path.c_str(), &info) == 0 && S_ISCHR (info.st_mode);
}

std::string userStateFolder()
{
    const auto state = environment ("XDG_STATE_HOME");
    // An empty XDG_STATE_HOME counts as unset, and the standard folder under the home directory is
    // used.
    return ! state.empty() ? state : environment ("HOME") + "/.local/state";
}

std::string fixFor (const std::string& whatIsInTheWay)
{
    // Comparing rfind with 0 tests only the start of the text. The advice thus depends on the
    // caller's wording: a message that begins otherwise gets the device manager's remedy.
    if (whatIsInTheWay.rfind ("No access", 0) == 0)
        return "add yourself to the group 'audio' (sudo adduser $USER audio, then log in again), or log in at the computer's own seat";

    return "start the system's device manager: sudo systemctl start systemd-udevd";
}

constexpr std::size_t interfaceOutputs = 8;

std::string valueOf (const linuxaudio::NodeProperties& properties, const std::string& key)
{
    const auto found = properties.find (key);
    return found == properties.end() ? std::string() : found->second;
}

/** "RL on output 5, RR on output 6" for the channels the profile plays elsewhere than their own
    place, "outputs 3, 4" for outputs it leaves silent. */
struct ProfileDetours
{
    std::string moved, silent;
};

// Each entry of channels tells which of the sink's channels plays on that output. If the third
// entry is 4 and the position at index 4 is RL, the result is "RL on output 3". An empty entry
// makes the output silent, and a channel in its own place is not mentioned.
ProfileDetours detoursOf (const linuxaudio::NodeProperties& sink)
{
    const auto positions = linuxaudio::channelPositionsOf (sink);
    const auto channels = linuxaudio::nodeChannelOfEachOutput (sink, interfaceOutputs, surroundRouteOf (sink));
    ProfileDetours detours;

    for (std::size_t output = 0; output < channels.size(); ++output)
    {
        const auto number = std::to_string (output + 1);

        // Outputs are numbered from 1 in the text, as users count them, while the indexes start at
        // 0.
        if (! channels[output].has_value())
            detours.silent += (detours.silent.empty() ? "" : ", ") + number;
        else if (*channels[output] != output && *channels[output] < positions.size())
            detours.moved += (detours.moved.empty() ? "" : ", ") + positions[*channels[output]] + " on output " + number;
    }

    return detours;
}

/** The desktop's default profile for a USB card of eight outputs is surround 7.1, whose PCM
    plays PipeWire's channels where ALSA's USB-audio card file routes them; a stereo profile
    leaves outputs without a channel. Pro Audio plays them in the outputs' order. */
void addProfileFinding (std::string& findings, const linuxaudio::SessionLook& session, const AlsaCard& card)
{
    const auto sink = session.findSinkOf (asAlsaCard (card.identity));

    // A card without a sink in the session has no profile to judge.
    if (! sink.has_value())
        return;

    const auto detours = detoursOf (sink->node);

    if (detours.moved.empty() && detours.silent.empty())
        return;

    auto profile = valueOf (sink->node, "device.profile.description");
    // The description is the readable form; the bare name stands in when there is none.
    profile = profile.empty() ? valueOf (sink->node, "device.profile.name") : profile;
    // Silent outputs take precedence: when there are both kinds, the moved channels are not
    // mentioned. The remedy is the same for both.
    const auto what = ! detours.silent.empty() ? "leaves outputs " + detours.silent + " silent for every program"
                                               : "plays PipeWire's channels out of the outputs' order (" + detours.moved + ")";
    // Without a device name the pactl command would lack its argument, so the text then gives just
    // the advice about the sound settings.
    const auto device = valueOf (sink->device, "device.name");

    findings += "The Pelvano is in the profile " + (profile.empty() ? std::string ("of its sink") : "'" + profile + "'") + ", which " + what + "\t"
                                                                                                                                               "choose its profile Pro Audio in the sound settings" +
                (device.empty() ? std::string() : " (pactl set-card-profile " + device + " pro-audio)") + "\n";
}

std::string processName (int pid)
{
    // The kernel ends this name with a line break, which has to go before it is compared. The
    // result is empty when the process has ended in the meantime.
    return firstLineOf (readWhole ("/proc/" + std::to_string (pid) + "/comm"));
}

/** Another program with the card's playback open keeps PipeWire from opening it: a kernel's
    USB-audio stream has one user at a time. PipeWire's own daemon holding it is the sink playing. */
void addHolderFindings (std::string& findings, const AlsaCard& card)
{
    for (const auto& holder : readPlaybackHolders (card))
    {
        const auto name = processName (holder.pid);

        if (name == "pipewire")
            continue;

        // The process number is given even when the name could not be read, because the kill
        // command in the remedy needs it.
        const auto who = (name.empty() ? std::string ("a program") : name) + " (process " + std::to_string (holder.pid) + ")";
        findings += "Another program, " + who + ", holds the Pelvano's output " + holder.stream + " exclusively, so PipeWire cannot open it\t"
                                                                                                  "close it, or end it: kill " +
                    std::to_string (holder.pid) + "\n";
    }
}

void addPipeWireFindings (std::string& findings, const std::vector<AlsaCard>& interfaces)
{
    const auto session = linuxaudio::probeSession();

    // The rate and the sinks come from the session, so without one this is the only PipeWire
    // finding.
    if (! session.has_value())
    {
        findings += "No PipeWire session answers\tstart it: systemctl --user start pipewire wireplumber\n";
        return;
    }

    // Zero means that no rate is forced. The rate holds for the whole session, so it is reported
    // once and not for each card.
    if (session->clock.forcedRate() != 0)
        findings += "PipeWire's rate is forced to " + std::to_string (session->clock.forcedRate()) + " Hz (clock.force-rate in its settings metadata), for every card\t"
                                                                                                     "release it: pw-metadata -n settings 0 clock.force-rate 0\n";

    for (const auto& card : interfaces)
        addProfileFinding (findings, *session, card);
}

void addAlsactlFinding (std::string& findings)
{
    const auto rule = std::string ("/usr/lib/udev/rules.d/90-alsa-restore.rules");
    std::ifstream exists (rule);

    // A file of the same name under /etc overrides the one under /usr/lib, so a link to /dev/null
    // there means the rule is off. That is also what the remedy below sets up.
    if (! exists || isDevNull ("/etc/udev/rules.d/90-alsa-restore.rules"))
        return;

    // The rule alone is harmless to the Pelvano; it matters when the saved state has an entry for
    // it.
    if (readWhole ("/var/lib/alsa/asound.state").find ("state.Pelvano") != std::string::npos)
        findings += "alsactl restores its saved Pelvano state at every arrival (" + rule + ")\t"
                                                                                           "keep Restore at Plug-in and Login on, or turn it off: sudo ln -s /dev/null /etc/udev/rules.d/90-alsa-restore.rules\n";
}

void addWirePlumberFinding (std::string& findings)
{
    const auto routes = userStateFolder() + "/wireplumber/default-routes";

    // Any mention of the name in the file is enough, whatever value is saved with it.
    if (readWhole (routes).find ("Pelvano") != std::string::npos)
        findings += "WirePlumber restores its saved Pelvano volumes at every arrival (" + routes + ")\t"
                                                                                                   "keep Restore at Plug-in and Login on, or remove the Pelvano's lines from that file\n";
}

/** WirePlumber's installed version, as its library's file is named (libwireplumber-0.4.so.0.4.13);
    empty when it is not installed. */
std::string wirePlumberVersion()
{
    // Zeroed first, because globfree runs even when glob found nothing.
    glob_t found {};
    std::string version;

    if (::glob ("/usr/lib/*/libwireplumber-0.*.so.0", 0, nullptr, &found) == 0)
    {
        std::error_code error;
        // The first match is used. The error code overload keeps a path that is not a link from
        // throwing; the version then stays empty.
        const auto target = std::filesystem::read_symlink (found.gl_pathv[0], error).filename().string();
        const auto marker = target.find (".so.");

        // Skips the four characters of ".so.", so libwireplumber-0.4.so.0.4.13 gives 0.4.13.
        if (! error && marker != std::string::npos)
            version = target.substr (marker + 4);
    }

    ::globfree (&found);
    return version;
}

} // namespace

// An empty result means that no check found anything. whatIsInTheWay is the caller's own finding,
// empty if there is none, and comes first with a remedy chosen by its wording.
std::string findObstacles (const std::string& whatIsInTheWay, const std::vector<AlsaCard>& interfaces)
{
    std::string findings;

    if (! whatIsInTheWay.empty())
        findings += whatIsInTheWay + "\t" + fixFor (whatIsInTheWay) + "\n";

    for (const auto& card : interfaces)
        addHolderFindings (findings, card);

    addPipeWireFindings (findings, interfaces);
    addAlsactlFinding (findings);
    addWirePlumberFinding (findings);
    return findings;
}

// One line for each component, in a fixed order. A missing Debian version file leaves its value
// blank, while an empty WirePlumber version is written as "not installed".
std::string readVersions()
{
    utsname kernel {};
    ::uname (&kernel);
    const auto wirePlumber = wirePlumberVersion();

    return std::string ("kernel: ") + kernel.release + " " + kernel.version + "\n" + "Debian: " + firstLineOf (readWhole ("/etc/debian_version")) + "\n" + "PipeWire: " + linuxaudio::pipeWireLibraryVersion() + " (its library here)\n" + "WirePlumber: " + (wirePlumber.empty() ? std::string ("not installed") : wirePlumber) + "\n";
}
} // namespace platform
