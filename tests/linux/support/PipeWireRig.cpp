#include "PipeWireRig.h"

#include "Eventually.h"
#include "machines/simulated/SimulatedSignal.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace linuxtest
{
namespace
{
namespace fs = std::filesystem;

std::string makeFolder()
{
    auto pattern = (fs::temp_directory_path() / "pelvano-pipewire-XXXXXX").string();
    return ::mkdtemp (pattern.data()) == nullptr ? std::string() : pattern;
}

std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

std::string sinkObject (const PipeWireRig::Sink& sink)
{
    std::ostringstream object;
    object << "    { factory = adapter\n"
              "      args = {\n"
              "          factory.name = support.null-audio-sink\n"
              "          node.name = "
           << quoted (sink.name) << "\n"
                                    "          media.class = Audio/Sink\n"
                                    "          audio.channels = 8\n"
                                    "          audio.position = [ AUX0 AUX1 AUX2 AUX3 AUX4 AUX5 AUX6 AUX7 ]\n"
                                    "          monitor.channel-volumes = true\n";

    for (const auto& [key, value] : sink.properties)
        object << "          " << key << " = " << quoted (value) << "\n";

    object << "      }\n"
              "    }\n";
    return object.str();
}

void writeFile (const fs::path& path, const std::string& text)
{
    fs::create_directories (path.parent_path());
    std::ofstream (path) << text;
}

std::string readFile (const fs::path& path)
{
    std::ifstream file (path);
    return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
}

/** A channel's sample (full scale is 1) at a moment of the recording. */
using SampleFunction = std::function<double (std::uint32_t channel, double seconds)>;

/** Little-endian 16-bit PCM: eight channels at 48 kHz. */
void writeRecording (const fs::path& path, int seconds, const SampleFunction& sampleAt)
{
    constexpr std::uint32_t rate = 48000, channels = 8, bytesPerSample = 2;
    const std::uint32_t frames = rate * (std::uint32_t) seconds;
    const std::uint32_t dataBytes = frames * channels * bytesPerSample;
    std::ofstream file (path, std::ios::binary);

    const auto put = [&file] (std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file.put ((char) ((value >> (8 * i)) & 0xff));
    };

    file << "RIFF";
    put (36 + dataBytes, 4);
    file << "WAVEfmt ";
    put (16, 4);
    put (1, 2);
    put (channels, 2);
    put (rate, 4);
    put (rate * channels * bytesPerSample, 4);
    put (channels * bytesPerSample, 2);
    put (8 * bytesPerSample, 2);
    file << "data";
    put (dataBytes, 4);

    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::uint32_t channel = 0; channel < channels; ++channel)
            put ((std::uint16_t) (std::int16_t) std::lround (32767.0 * sampleAt (channel, (double) frame / rate)), 2);
}

double carrierAt (double seconds)
{
    return std::sin (2.0 * M_PI * 1000.0 * seconds);
}

double toneAt (std::uint32_t, double seconds)
{
    return carrierAt (seconds);
}

/** The simulated interface's music (its envelope, a beat of hits under a swell) on the carrier. */
double musicAt (std::uint32_t channel, double seconds)
{
    return platform::peakOfSignal (platform::OutputSignal::music, channel, seconds, 0.0) * carrierAt (seconds);
}
} // namespace

PipeWireRig::Sink PipeWireRig::pelvanoSink()
{
    return { "pelvano-sink",
             { { "node.description", "Pelvano" },
               { "api.alsa.path", "pelvano" },
               { "alsa.card_name", "Pelvano" },
               { "device.name", "alsa_card.pelvano" } } };
}

PipeWireRig::Sink PipeWireRig::pelvanoSinkOnKernelCard (int cardIndex)
{
    auto sink = pelvanoSink();
    sink.properties["api.alsa.card"] = std::to_string (cardIndex);
    return sink;
}

PipeWireRig::PipeWireRig (std::vector<Sink> sinksToMake) :
    sinks (std::move (sinksToMake)),
    folder (makeFolder())
{
    environment.set ("XDG_RUNTIME_DIR", folder + "/runtime");
    environment.set ("XDG_CONFIG_HOME", folder + "/config");
    environment.set ("XDG_STATE_HOME", folder + "/state");
    environment.set ("HOME", folder + "/home");
    environment.remove ("DBUS_SESSION_BUS_ADDRESS");
    // Without a session bus, libdbus would start one through the X display, and it would
    // outlive the test.
    environment.remove ("DISPLAY");
    environment.remove ("PIPEWIRE_RUNTIME_DIR");
    environment.remove ("PIPEWIRE_REMOTE");
    // The sound server is the desktop's: a USB testbed that the process runs under is not its.
    environment.remove ("LD_PRELOAD");
    environment.remove ("UMOCKDEV_DIR");
}

PipeWireRig::~PipeWireRig()
{
    sessionManager.reset();
    daemon.reset();

    if (! folder.empty())
    {
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }
}

void PipeWireRig::writeConfiguration() const
{
    for (const auto* name : { "runtime", "state", "home" })
        fs::create_directories (fs::path (folder) / name);

    fs::permissions (fs::path (folder) / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    std::string rates;

    for (const auto rate : allowedRates)
        rates += " " + std::to_string (rate);

    std::string objects;

    for (const auto& sink : sinks)
        objects += sinkObject (sink);

    writeFile (fs::path (folder) / "config/pipewire/pipewire.conf.d/rig.conf",
               "context.properties = {\n    default.clock.allowed-rates = [" + rates + " ]\n}\n"
                                                                                       "context.objects = [\n" +
                   objects + "]\n");

    // WirePlumber 0.4 quits without a session bus unless it leaves the device reservation and
    // the portal alone; the camera monitors only add noise. Read after the stock settings.
    writeFile (fs::path (folder) / "config/wireplumber/main.lua.d/51-rig.lua",
               "alsa_monitor.properties[\"alsa.reserve\"] = false\n"
               "default_access.properties[\"enable-flatpak-portal\"] = false\n"
               "v4l2_monitor.enabled = false\n"
               "libcamera_monitor.enabled = false\n");
    writeFile (fs::path (folder) / "config/wireplumber/bluetooth.lua.d/51-rig.lua", "bluez_monitor.enabled = false\n");
}

std::string PipeWireRig::start()
{
    if (folder.empty())
        return "no folder for the rig";

    writeConfiguration();
    daemon = startProgram ({ "pipewire" }, "pipewire.log");

    const auto socket = fs::path (folder) / "runtime/pipewire-0";

    if (! eventually ([&]
                      { return fs::exists (socket) || ! daemon->isRunning(); },
                      std::chrono::seconds (20)) ||
        ! daemon->isRunning())
        return "pipewire did not start:\n" + logs();

    sessionManager = startProgram ({ "wireplumber" }, "wireplumber.log");

    const auto ready = [this]
    {
        if (! sessionManager->isRunning())
            return true;

        for (const auto& sink : sinks)
            if (! findNode (sink.name).has_value())
                return false;

        return run ({ "pw-metadata", "-n", "default", "0", "default.audio.sink" }).output.find ("value:") != std::string::npos;
    };

    if (! eventually (ready, std::chrono::seconds (30)) || ! sessionManager->isRunning())
        return "wireplumber did not settle:\n" + logs();

    return {};
}

void PipeWireRig::useInThisProcess() const
{
    for (const auto& [name, value] : getClientEnvironment())
        ::setenv (name.c_str(), value.c_str(), 1);

    ::unsetenv ("PIPEWIRE_REMOTE");
}

std::map<std::string, std::string> PipeWireRig::getClientEnvironment() const
{
    return { { "PIPEWIRE_RUNTIME_DIR", folder + "/runtime" } };
}

ProgramResult PipeWireRig::run (const std::vector<std::string>& command) const
{
    return runProgram (command, environment);
}

std::unique_ptr<ChildProgram> PipeWireRig::startProgram (const std::vector<std::string>& command, const std::string& logName) const
{
    return std::make_unique<ChildProgram> (command, environment, folder + "/" + logName);
}

std::optional<std::uint32_t> PipeWireRig::findNode (const std::string& nodeName) const
{
    std::istringstream lines (run ({ "pw-cli", "ls", "Node" }).output);
    std::optional<std::uint32_t> id;

    for (std::string line; std::getline (lines, line);)
    {
        if (const auto at = line.find ("id "); at != std::string::npos && line.find ("type PipeWire:Interface:Node") != std::string::npos)
            id = (std::uint32_t) std::strtoul (line.c_str() + at + 3, nullptr, 10);
        else if (line.find ("node.name = " + quoted (nodeName)) != std::string::npos)
            return id;
    }

    return std::nullopt;
}

std::optional<std::string> PipeWireRig::readProp (std::uint32_t node, const std::string& key) const
{
    const auto dump = run ({ "pw-dump", std::to_string (node) }).output;
    const auto props = dump.find ("\"Props\"");
    const auto at = props == std::string::npos ? props : dump.find (quoted (key) + ": ", props);

    if (at == std::string::npos)
        return std::nullopt;

    const auto start = at + key.size() + 4;
    auto end = dump.find ('\n', start);
    end = end == std::string::npos ? dump.size() : end;

    while (end > start && (dump[end - 1] == ',' || dump[end - 1] == ' '))
        --end;

    return dump.substr (start, end - start);
}

std::optional<std::string> PipeWireRig::readSetting (const std::string& key) const
{
    const auto listing = run ({ "pw-metadata", "-n", "settings", "0", key }).output;
    const auto marker = "key:'" + key + "' value:'";
    const auto at = listing.find (marker);

    if (at == std::string::npos)
        return std::nullopt;

    const auto start = at + marker.size();
    return listing.substr (start, listing.find ('\'', start) - start);
}

std::unique_ptr<ChildProgram> PipeWireRig::playTone (const std::string& sinkName, int seconds) const
{
    return play (sinkName, "tone", seconds, toneAt);
}

std::unique_ptr<ChildProgram> PipeWireRig::playMusic (const std::string& sinkName, int seconds) const
{
    return play (sinkName, "music", seconds, musicAt);
}

std::unique_ptr<ChildProgram> PipeWireRig::play (const std::string& sinkName, const std::string& name, int seconds,
                                                 const std::function<double (std::uint32_t, double)>& sampleAt) const
{
    const auto recording = fs::path (folder) / (name + "-" + std::to_string (seconds) + "s.wav");

    if (! fs::exists (recording))
        writeRecording (recording, seconds, sampleAt);

    return startProgram ({ "pw-cat", "--playback", "--target", sinkName, "--channels", "8",
                           "--channel-map", "AUX0,AUX1,AUX2,AUX3,AUX4,AUX5,AUX6,AUX7", recording.string() },
                         "pw-cat.log");
}

void PipeWireRig::killDaemon()
{
    if (daemon != nullptr)
        daemon->end (SIGKILL);
}

std::string PipeWireRig::logs() const
{
    return "--- pipewire:\n" + readFile (fs::path (folder) / "pipewire.log") + "--- wireplumber:\n" + readFile (fs::path (folder) / "wireplumber.log");
}
} // namespace linuxtest
