#include "machines/linux/ComputerCheck.h"

#include "machines/linux/pipewire/SettingsProbe.h"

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
std::string environment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? value : "";
}

std::string readWhole (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool isDevNull (const std::string& path)
{
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISCHR (info.st_mode);
}

std::string userStateFolder()
{
    const auto state = environment ("XDG_STATE_HOME");
    return ! state.empty() ? state : environment ("HOME") + "/.local/state";
}

std::string fixFor (const std::string& whatIsInTheWay)
{
    if (whatIsInTheWay.rfind ("No access", 0) == 0)
        return "add yourself to the group 'audio' (sudo adduser $USER audio, then log in again), or log in at the computer's own seat";

    return "start the system's device manager: sudo systemctl start systemd-udevd";
}

void addPipeWireFindings (std::string& findings)
{
    const auto clock = linuxaudio::probeClockSettings();

    if (! clock.has_value())
        findings += "No PipeWire session answers\tstart it: systemctl --user start pipewire wireplumber\n";
    else if (clock->forcedRate() != 0)
        findings += "PipeWire's rate is forced to " + std::to_string (clock->forcedRate()) + " Hz (clock.force-rate in its settings metadata), for every card\t"
                                                                                             "release it: pw-metadata -n settings 0 clock.force-rate 0\n";
}

void addAlsactlFinding (std::string& findings)
{
    const auto rule = std::string ("/usr/lib/udev/rules.d/90-alsa-restore.rules");
    std::ifstream exists (rule);

    if (! exists || isDevNull ("/etc/udev/rules.d/90-alsa-restore.rules"))
        return;

    if (readWhole ("/var/lib/alsa/asound.state").find ("state.Pelvano") != std::string::npos)
        findings += "alsactl restores its saved Pelvano state at every arrival (" + rule + ")\t"
                                                                                           "keep Restore at Plug-in and Login on, or turn it off: sudo ln -s /dev/null /etc/udev/rules.d/90-alsa-restore.rules\n";
}

void addWirePlumberFinding (std::string& findings)
{
    const auto routes = userStateFolder() + "/wireplumber/default-routes";

    if (readWhole (routes).find ("Pelvano") != std::string::npos)
        findings += "WirePlumber restores its saved Pelvano volumes at every arrival (" + routes + ")\t"
                                                                                                   "keep Restore at Plug-in and Login on, or remove the Pelvano's lines from that file\n";
}

/** WirePlumber's installed version, as its library's file is named (libwireplumber-0.4.so.0.4.13);
    empty when it is not installed. */
std::string wirePlumberVersion()
{
    glob_t found {};
    std::string version;

    if (::glob ("/usr/lib/*/libwireplumber-0.*.so.0", 0, nullptr, &found) == 0)
    {
        std::error_code error;
        const auto target = std::filesystem::read_symlink (found.gl_pathv[0], error).filename().string();
        const auto marker = target.find (".so.");

        if (! error && marker != std::string::npos)
            version = target.substr (marker + 4);
    }

    ::globfree (&found);
    return version;
}

std::string firstLine (const std::string& text)
{
    return text.substr (0, text.find ('\n'));
}
} // namespace

std::string findObstacles (const std::string& whatIsInTheWay)
{
    std::string findings;

    if (! whatIsInTheWay.empty())
        findings += whatIsInTheWay + "\t" + fixFor (whatIsInTheWay) + "\n";

    addPipeWireFindings (findings);
    addAlsactlFinding (findings);
    addWirePlumberFinding (findings);
    return findings;
}

std::string readVersions()
{
    utsname kernel {};
    ::uname (&kernel);
    const auto wirePlumber = wirePlumberVersion();

    return std::string ("kernel: ") + kernel.release + " " + kernel.version + "\n" + "Debian: " + firstLine (readWhole ("/etc/debian_version")) + "\n" + "PipeWire: " + linuxaudio::pipeWireLibraryVersion() + " (its library here)\n" + "WirePlumber: " + (wirePlumber.empty() ? std::string ("not installed") : wirePlumber) + "\n";
}
} // namespace platform
