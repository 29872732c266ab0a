/*
 * Runs a private PipeWire daemon, WirePlumber and one card program per sink, in a temporary folder
 * with an environment of their own. start writes the settings and card descriptions; startDaemons
 * then brings up the programs and waits until the sinks and a default sink are listed. The sinks
 * and cards vectors run in parallel: one index names a sink, its folder, its program and its log.
 * Nodes and settings are read by running PipeWire's command-line tools and searching their text.
 * start, restart, addCard and switchProfile return an empty string on success, otherwise the
 * reason with the logs where there are some.
 */
#include "PipeWireRig.h"

#include "Eventually.h"
#include "machines/linux/AlsaSurroundRoute.h"
#include "machines/simulated/SimulatedSignal.h"

#include <algorithm>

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

// mkdtemp replaces the X characters in place, so pattern holds the real path afterwards. An empty
// result marks failure; start reports it and the destructor then removes nothing.
std::string makeFolder()
{
    auto pattern = (fs::temp_directory_path() / "pelvano-pipewire-XXXXXX").string();
    return ::mkdtemp (pattern.data()) == nullptr ? std::string() : pattern;
}

/** The one object with this id in a pw-dump listing. pw-dump picks objects by id or by serial,
    so asking for one node can list another whose serial happens to be that number. */
std::string dumpOfObject (const std::string& dump, std::uint32_t id)
{
    // The line break and four spaces match the id of an object at the listing's top level, not one
    // nested deeper. The comma added below keeps a search for 4 from finding 42.
    const std::string objectStart = "\n    \"id\": ";
    const auto at = dump.find (objectStart + std::to_string (id) + ",");

    if (at == std::string::npos)
        return {};

    // The object's text runs up to the next top-level id, or to the end of the listing for the
    // last one.
    const auto next = dump.find (objectStart, at + objectStart.size());
    return dump.substr (at, next == std::string::npos ? std::string::npos : next - at);
}

std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

void writeFile (const fs::path& path, const std::string& text)
{
    fs::create_directories (path.parent_path());
    std::ofstream (path) << text;
}

// A file that cannot be opened reads as empty text, so logs works before every program has written
// one.
std::string readFile (const fs::path& path)
{
    std::ifstream file (path);
    return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
}

std::string folderOfCard (const std::string& folder, std::size_t card)
{
    return folder + "/card-" + std::to_string (card);
}

// Writes one key=value line per property, so a value must not contain a line break.
void writeProperties (const fs::path& path, const std::map<std::string, std::string>& properties)
{
    std::ostringstream text;

    for (const auto& [key, value] : properties)
        text << key << "=" << value << "\n";

    writeFile (path, text.str());
}

/** The rig's card behind the names a desktop's sinks open: a PCM of eight channels at the rates a
    card offers (a rate converter in front of a sink that plays nowhere), reached as surround71
    through the route ALSA's USB-audio card file gives it, as front (two channels) and as hw. */
std::string pcmConfiguration()
{
    std::string route;
    const auto& table = platform::usbSurround71Route();

    // Each entry sends one channel at full gain to the card's channel given by the table: a table
    // with 4 at index 2 would add ttable.2.4 1.
    for (std::size_t channel = 0; channel < table.size(); ++channel)
        route += " ttable." + std::to_string (channel) + "." + std::to_string (table[channel]) + " 1";

    // The arguments let a name carry the card and device: hw:7,0 gives CARD 7 and DEV 0, while
    // front:7 leaves DEV at its default of 0. The routes ignore the values, so any card index
    // opens the same rig_card.
    const auto args = std::string ("@args [ CARD DEV SUBDEV ] @args.CARD { type string } @args.DEV { type integer default 0 } "
                                   "@args.SUBDEV { type integer default -1 } ");
    const auto card = std::string ("slave { pcm \"rig_card\" channels 8 }");

    // The exclamation mark replaces the definition ALSA's stock configuration gives these names,
    // where a plain name would be merged with it. The null PCM at the bottom discards what is
    // played.
    return "pcm.rig_card { type rate slave { pcm { type null } rate 48000 } }\n"
           "pcm.!surround71 { " +
           args + "type route" + route + " " + card + " }\n"
                                                      "pcm.!front { " +
           args + "type route ttable.0.0 1 ttable.1.1 1 " + card + " }\n"
                                                                   "pcm.!hw { " +
           args + "type route ttable.0.0 1 ttable.1.1 1 ttable.2.2 1 ttable.3.3 1 ttable.4.4 1 ttable.5.5 1 ttable.6.6 1 ttable.7.7 1 " + card + " }\n";
}

// What differs between the profiles of one card. The channel count is kept as text because it goes
// straight into a property, and it must agree with the number of positions: 8 beside a list with
// seven commas.
struct ProfileRow
{
    PipeWireRig::Profile profile;
    const char* name;
    const char* description;
    const char* pcm;
    const char* channels;
    const char* positions;
};

// WirePlumber's names and ALSA's PCMs for an eight-output USB card's profiles.
constexpr ProfileRow profileRows[] = {
    { PipeWireRig::Profile::surround71, "analog-surround-71", "Analog Surround 7.1", "surround71", "8", "FL,FR,RL,RR,FC,LFE,SL,SR" },
    { PipeWireRig::Profile::proAudio, "pro-output-0", "Pro", "hw", "8", "AUX0,AUX1,AUX2,AUX3,AUX4,AUX5,AUX6,AUX7" },
    { PipeWireRig::Profile::stereo, "analog-stereo", "Analog Stereo", "front", "2", "FL,FR" },
};

const ProfileRow& rowOf (PipeWireRig::Profile profile)
{
    for (const auto& row : profileRows)
        if (row.profile == profile)
            return row;

    // Reached only for a profile without a row; the three rows above then give way to surround71.
    return profileRows[0];
}

/** A USB card's sink and Device as PipeWire's card-profile code and WirePlumber's ALSA monitor
    make them: the keys and values of published `pw-cli info` / `pw-dump` output of USB cards
    (the Device's as a Scarlett 18i8's in github.com/geoffreybennett/linux-fcp issue 58), and what
    /usr/share/wireplumber/scripts/monitors/alsa.lua (createNode) adds to a node: device.id (set
    when the node is made), node.pause-on-idle, priorities, names, and only the Device's keys
    under api.alsa.card. — never api.alsa.card itself. */
PipeWireRig::Sink usbCardSink (int card, const std::string& cardName, const std::string& vendor, const std::string& vendorProduct,
                               const std::string& ids, const ProfileRow& row)
{
    // The ids must be four digits, a colon and four digits, as they are cut by position below:
    // 2f1a:0108 gives the vendor 0x2f1a and the product 0x0108.
    const auto index = std::to_string (card);
    // Card 7 gives surround71:7 or front:7, but hw:7,0, since only the hw form names the device
    // here.
    const auto path = std::string (row.pcm) + ":" + index + (std::string (row.pcm) == "hw" ? ",0" : "");
    const auto longName = cardName + " at usb-0000:00:14.0-2, high speed";

    // The node's name and the Device's name share the vendorProduct part, so a card keeps its
    // Device name across profiles while the node's ending changes, as from analog-surround-71 to
    // analog-stereo.
    return { "alsa_output.usb-" + vendorProduct + "-00." + row.name,
             { { "factory.name", "api.alsa.pcm.sink" },
               { "media.class", "Audio/Sink" },
               { "node.description", cardName + " " + row.description },
               { "node.nick", cardName },
               { "node.pause-on-idle", "false" },
               { "object.path", "alsa:pcm:" + index + ":" + path + ":playback" },
               { "api.alsa.path", path },
               { "api.alsa.pcm.card", index },
               { "api.alsa.pcm.stream", "playback" },
               { "api.alsa.card.name", cardName },
               { "api.alsa.card.longname", longName },
               { "alsa.card", index },
               { "alsa.card_name", cardName },
               { "alsa.long_card_name", longName },
               { "alsa.driver_name", "snd_usb_audio" },
               { "alsa.device", "0" },
               { "alsa.subdevice", "0" },
               { "alsa.id", "USB Audio" },
               { "alsa.name", "USB Audio" },
               { "device.api", "alsa" },
               { "device.class", "sound" },
               { "device.profile.name", row.name },
               { "device.profile.description", row.description },
               { "priority.driver", "1009" },
               { "priority.session", "1009" },
               { "audio.channels", row.channels },
               { "audio.position", row.positions } },
             { { "media.class", "Audio/Device" },
               { "api.acp.auto-port", "false" },
               { "api.acp.auto-profile", "false" },
               { "api.alsa.card", index }, // on the Device, as a desktop has it; never on the node
               { "api.alsa.card.name", cardName },
               { "api.alsa.card.longname", longName },
               { "api.alsa.path", "hw:" + index },
               { "api.alsa.use-acp", "true" },
               { "device.api", "alsa" },
               { "device.bus", "usb" },
               { "device.bus-id", "usb-" + vendorProduct + "-00" },
               { "device.description", cardName },
               { "device.enum.api", "udev" },
               { "device.icon-name", "audio-card-analog-usb" },
               { "device.name", "alsa_card.usb-" + vendorProduct + "-00" },
               { "device.nick", cardName },
               { "device.product.id", "0x" + ids.substr (5, 4) },
               { "device.product.name", cardName },
               { "device.serial", vendorProduct },
               { "device.subsystem", "sound" },
               { "device.vendor.id", "0x" + ids.substr (0, 4) },
               { "device.vendor.name", vendor } } };
}

/** A channel's sample (full scale is 1) at a moment of the recording. */
using SampleFunction = std::function<double (std::uint32_t channel, double seconds)>;

/** Little-endian 16-bit PCM at 48 kHz. */
void writeRecording (const fs::path& path, int seconds, std::uint32_t channels, const SampleFunction& sampleAt)
{
    constexpr std::uint32_t rate = 48000, bytesPerSample = 2;
    const std::uint32_t frames = rate * (std::uint32_t) seconds;
    // The sizes are 32-bit, as in the WAV header. Eight channels take 768000 bytes a second, so a
    // recording must stay below about 5592 seconds.
    const std::uint32_t dataBytes = frames * channels * bytesPerSample;
    std::ofstream file (path, std::ios::binary);

    // Writes the lowest byte first whatever the machine's own order: 48000 is 0xBB80 and goes out
    // in four bytes as 80 BB 00 00.
    const auto put = [&file] (std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file.put ((char) ((value >> (8 * i)) & 0xff));
    };

    file << "RIFF";
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk with its
    // header, and 8 for the data chunk's header make 36.
    put (36 + dataBytes, 4);
    file << "WAVEfmt ";
    // The format chunk has 16 bytes, and the format number 1 after it means plain PCM.
    put (16, 4);
    put (1, 2);
    put (channels, 2);
    put (rate, 4);
    put (rate * channels * bytesPerSample, 4);
    put (channels * bytesPerSample, 2);
    put (8 * bytesPerSample, 2);
    file << "data";
    put (dataBytes, 4);

    // The samples of one frame lie side by side, channel after channel. The scale of 32767 keeps
    // both 1 and -1 within 16 bits, and the casts keep a negative sample's bit pattern: -1 is
    // written as FF FF.
    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::uint32_t channel = 0; channel < channels; ++channel)
            put ((std::uint16_t) (std::int16_t) std::lround (32767.0 * sampleAt (channel, (double) frame / rate)), 2);
}

/** The positions a sink of the rig was made with ("FL,FR"), eight AUX channels for one not made by it. */
std::string sinkPositions (const std::vector<PipeWireRig::Sink>& sinks, const std::string& name)
{
    for (const auto& sink : sinks)
        if (sink.name == name)
            return sink.properties.at ("audio.position");

    return "AUX0,AUX1,AUX2,AUX3,AUX4,AUX5,AUX6,AUX7";
}

double carrierAt (double seconds)
{
    // A sine of 1 kHz, which is 48 frames a cycle at the recording's rate and starts from zero.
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

PipeWireRig::Sink PipeWireRig::pelvanoSink (Profile profile)
{
    return usbCardSink (7, "Pelvano", "Quor Sound Systems", "Quor_Sound_Systems_Pelvano", "2f1a:0108", rowOf (profile));
}

PipeWireRig::Sink PipeWireRig::otherCardSink (int cardIndex)
{
    return usbCardSink (cardIndex, "Other Card", "Other Maker", "Other_Maker_Other_Card", "1234:5678", rowOf (Profile::stereo));
}

// Only prepares the folder and the environment for the programs; nothing runs until start. The
// environment is a copy, so this process keeps its own variables.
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
    // Either variable, if inherited, would lead the tools to another PipeWire than the one in
    // XDG_RUNTIME_DIR.
    environment.remove ("PIPEWIRE_RUNTIME_DIR");
    environment.remove ("PIPEWIRE_REMOTE");
    // The sound server is the desktop's: a USB testbed that the process runs under is not its.
    environment.remove ("LD_PRELOAD");
    environment.remove ("UMOCKDEV_DIR");
    // The daemon's ALSA sinks open the rig's own PCMs.
    environment.set ("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + folder + "/alsa/asound.conf");
}

PipeWireRig::~PipeWireRig()
{
    // The clients end before the daemon they are connected to, and the folder goes last because
    // the programs keep their logs and sockets in it.
    cards.clear();
    sessionManager.reset();
    daemon.reset();

    if (! folder.empty())
    {
        // The error code form does not throw for a file that cannot be removed, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }
}

void PipeWireRig::writeConfiguration() const
{
    for (const auto* name : { "runtime", "state", "home" })
        fs::create_directories (fs::path (folder) / name);

    // A runtime folder is meant for its owner alone, so the permissions are replaced rather than
    // added to.
    fs::permissions (fs::path (folder) / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // Debian's settings stand: nothing of PipeWire's is configured.
    writeFile (fs::path (folder) / "alsa/asound.conf", pcmConfiguration());

    // The descriptions are on disk before any card program starts, since a program is given
    // nothing but its folder.
    for (std::size_t card = 0; card < sinks.size(); ++card)
        writeCard (card);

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
    return startDaemons();
}

void PipeWireRig::writeCard (std::size_t card) const
{
    const fs::path cardFolder = folderOfCard (folder, card);
    // The number of switches names the node file: node-0.props at first, node-1.props after one
    // switch. A new description thus never overwrites the one in use.
    const auto profile = std::to_string (profileSwitches);
    writeProperties (cardFolder / "device.props", sinks[card].device);
    auto node = sinks[card].properties;
    // The name is added to a copy, because a Sink keeps it apart from its properties.
    node["node.name"] = sinks[card].name;
    writeProperties (cardFolder / ("node-" + profile + ".props"), node);
    writeFile (cardFolder / "profile.next", profile + "\n");
    // The rename puts the new number in place in one step, so a reader sees the old number or the
    // new one, never an empty or half-written file. It comes last, when the node file it names is
    // complete.
    fs::rename (cardFolder / "profile.next", cardFolder / "profile");
}

std::string PipeWireRig::restart()
{
    // The list must be emptied, since startDaemons appends a program for every sink; leftovers
    // would shift the indexes that cards shares with sinks.
    cards.clear();
    sessionManager.reset();
    daemon.reset();

    // A killed daemon leaves its sockets: WirePlumber must wait for the new daemon's.
    std::error_code ignored;

    // startDaemons takes an existing pipewire-0 for a daemon that is ready, so an old socket would
    // end its wait at once.
    for (const auto* name : { "pipewire-0", "pipewire-0.lock", "pipewire-0-manager", "pipewire-0-manager.lock" })
        fs::remove (fs::path (folder) / "runtime" / name, ignored);

    return startDaemons();
}

std::unique_ptr<ChildProgram> PipeWireRig::startCardProgram (std::size_t card) const
{
    return startProgram ({ PELVANO_RIG_CARD_PROGRAM, folderOfCard (folder, card) }, "card-" + std::to_string (card) + ".log");
}

std::string PipeWireRig::addCard (const Sink& sink)
{
    // Call this after start, when there is one program for each sink; the new sink and its program
    // then land at the same index.
    sinks.push_back (sink);
    writeCard (sinks.size() - 1);
    cards.push_back (startCardProgram (sinks.size() - 1));

    if (! eventually ([this]
                      { return sinksAreThere(); },
                      std::chrono::seconds (20)))
        return "the card's sink did not come:\n" + logs();

    return {};
}

std::string PipeWireRig::switchProfile (std::size_t card, const Sink& profileSink)
{
    // Before start there are no programs, so any index is refused here.
    if (card >= sinks.size() || card >= cards.size())
        return "no such card";

    sinks[card] = profileSink;
    // Counted up before writeCard, which takes the file's number from it. The signal follows only
    // when the new files are in place.
    ++profileSwitches;
    writeCard (card);
    ::kill (cards[card]->getPid(), SIGHUP);

    // The name looked for is the new sink's, as the entry was replaced above. This does not wait
    // for the old sink to leave.
    if (! eventually ([this]
                      { return sinksAreThere(); },
                      std::chrono::seconds (20)))
        return "the profile's sink did not come:\n" + logs();

    return {};
}

bool PipeWireRig::sinksAreThere() const
{
    // Each sink costs one run of pw-cli, and the first one missing ends the search. With no sinks
    // the answer is true.
    for (const auto& sink : sinks)
        if (! findNode (sink.name).has_value())
            return false;

    return true;
}

std::string PipeWireRig::startDaemons()
{
    daemon = startProgram ({ "pipewire" }, "pipewire.log");

    const auto socket = fs::path (folder) / "runtime/pipewire-0";

    // The wait also ends when the daemon quits, so a failed start is reported at once and not
    // after 20 seconds. The second check tells the two outcomes apart.
    if (! eventually ([&]
                      { return fs::exists (socket) || ! daemon->isRunning(); },
                      std::chrono::seconds (20)) ||
        ! daemon->isRunning())
        return "pipewire did not start:\n" + logs();

    sessionManager = startProgram ({ "wireplumber" }, "wireplumber.log");

    for (std::size_t card = 0; card < sinks.size(); ++card)
        cards.push_back (startCardProgram (card));

    const auto ready = [this]
    {
        // True here only ends the polling; the check after the wait turns a session manager that
        // has quit into an error.
        if (! sessionManager->isRunning())
            return true;

        if (! sinksAreThere())
            return false;

        // Asked last, once the sinks are listed: playback without a target needs the default sink
        // that the session manager chooses.
        return run ({ "pw-metadata", "-n", "default", "0", "default.audio.sink" }).output.find ("value:") != std::string::npos;
    };

    if (! eventually (ready, std::chrono::seconds (30)) || ! sessionManager->isRunning())
        return "wireplumber did not settle:\n" + logs();

    return {};
}

void PipeWireRig::useInThisProcess() const
{
    // This changes the process's own environment, so it belongs before the process connects to
    // PipeWire.
    for (const auto& [name, value] : getClientEnvironment())
        ::setenv (name.c_str(), value.c_str(), 1);

    ::unsetenv ("PIPEWIRE_REMOTE");
}

std::map<std::string, std::string> PipeWireRig::getClientEnvironment() const
{
    // Only PipeWire's own variable is given, so a client keeps its XDG_RUNTIME_DIR for everything
    // else.
    return { { "PIPEWIRE_RUNTIME_DIR", folder + "/runtime" } };
}

ProgramResult PipeWireRig::run (const std::vector<std::string>& command) const
{
    // Uses runProgram's limit of 20 seconds. A tool that fails or hangs leaves little or no
    // output, which the callers' searches then treat as not found.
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
        // A node's first line carries its id, and its properties follow on lines of their own, so
        // the id is remembered until the name turns up. From a line with id 42, the number is read
        // 3 characters on, at 42. The name is compared with its quotes, so a longer name does not
        // match.
        if (const auto at = line.find ("id "); at != std::string::npos && line.find ("type PipeWire:Interface:Node") != std::string::npos)
            id = (std::uint32_t) std::strtoul (line.c_str() + at + 3, nullptr, 10);
        else if (line.find ("node.name = " + quoted (nodeName)) != std::string::npos)
            return id;
    }

    return std::nullopt;
}

std::string PipeWireRig::stateOf (std::uint32_t node) const
{
    const auto info = run ({ "pw-cli", "info", std::to_string (node) }).output;
    const auto at = info.find ("state: \"");
    // The marker is 8 characters long with its opening quote, and the text up to the next quote is
    // the state: state: "running" gives running. No marker gives an empty string.
    return at == std::string::npos ? std::string() : info.substr (at + 8, info.find ('"', at + 8) - at - 8);
}

std::optional<std::string> PipeWireRig::readProp (std::uint32_t node, const std::string& key) const
{
    const auto dump = dumpOfObject (run ({ "pw-dump", std::to_string (node) }).output, node);
    // The key counts only after Props, as the same key can stand earlier in the object. The quotes
    // and the capital letter keep PropInfo and the node's lowercase props from matching.
    const auto props = dump.find ("\"Props\"");
    const auto at = props == std::string::npos ? props : dump.find (quoted (key) + ": ", props);

    if (at == std::string::npos)
        return std::nullopt;

    // Skips the key, its two quotes, the colon and the space. The value is the rest of that line
    // without a closing comma, so "volume": 0.5, gives 0.5, and a text value keeps its quotes.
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
    // The tool prints a setting as key:'clock.rate' value:'48000', from which the text between the
    // last two quotes is returned, here 48000.
    const auto marker = "key:'" + key + "' value:'";
    const auto at = listing.find (marker);

    if (at == std::string::npos)
        return std::nullopt;

    const auto start = at + marker.size();
    return listing.substr (start, listing.find ('\'', start) - start);
}

std::unique_ptr<ChildProgram> PipeWireRig::playTone (const std::string& sinkName, int seconds) const
{
    return play (sinkName, sinkPositions (sinks, sinkName), "tone", seconds, toneAt);
}

std::unique_ptr<ChildProgram> PipeWireRig::playMusic (const std::string& sinkName, int seconds) const
{
    return play (sinkName, sinkPositions (sinks, sinkName), "music", seconds, musicAt);
}

std::unique_ptr<ChildProgram> PipeWireRig::playToneOn (const Sink& sink, const std::string& position, int seconds) const
{
    const auto positions = sinkPositions (sinks, sink.name);
    // The commas before a position give its channel: in FL,FR,RL,RR,FC,LFE,SL,SR two commas stand
    // before RL, so it is channel 2. The position must be one of the sink's own.
    const auto channel = (std::uint32_t) std::count (positions.begin(), positions.begin() + (std::ptrdiff_t) positions.find (position), ',');

    // The other channels get silence, so the recording still has every channel of the sink and
    // needs no remixing.
    return play (sink.name, positions, "tone-" + position, seconds, [channel] (std::uint32_t c, double seconds)
                 { return c == channel ? carrierAt (seconds) : 0.0; });
}

std::unique_ptr<ChildProgram> PipeWireRig::play (const std::string& sinkName, const std::string& positions, const std::string& name, int seconds,
                                                 const std::function<double (std::uint32_t, double)>& sampleAt) const
{
    // One more than the commas: seven commas make eight channels.
    const auto channels = (std::uint32_t) std::count (positions.begin(), positions.end(), ',') + 1;
    // The file name holds the sound, the channel count and the length, as in music-2ch-10s.wav, so
    // a second request for the same recording can reuse the file.
    const auto recording = fs::path (folder) / (name + "-" + std::to_string (channels) + "ch-" + std::to_string (seconds) + "s.wav");

    if (! fs::exists (recording))
        writeRecording (recording, seconds, channels, sampleAt);

    return startProgram ({ "pw-cat", "--playback", "--target", sinkName, "--channels", std::to_string (channels),
                           "--channel-map", positions, recording.string() },
                         "pw-cat.log");
}

void PipeWireRig::killDaemon()
{
    // SIGKILL gives the daemon no chance to tidy up, and end returns only once it is gone. The
    // object stays, so restart can follow.
    if (daemon != nullptr)
        daemon->end (SIGKILL);
}

std::string PipeWireRig::logs() const
{
    auto text = "--- pipewire:\n" + readFile (fs::path (folder) / "pipewire.log") + "--- wireplumber:\n" + readFile (fs::path (folder) / "wireplumber.log");

    for (std::size_t card = 0; card < sinks.size(); ++card)
        text += "--- card " + std::to_string (card) + ":\n" + readFile (fs::path (folder) / ("card-" + std::to_string (card) + ".log"));

    return text;
}
} // namespace linuxtest
