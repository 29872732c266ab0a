/*  The rig's sound card in the PipeWire session, made as a desktop's session manager makes a
    kernel card's: a Device exported into the graph, and the sink node of the card's profile made
    by PipeWire's adapter factory (so PipeWire's own ALSA sink runs it in the daemon), carrying
    the Device's id. No kernel card can exist on the rig, so PipeWire's card-profile code cannot
    make them itself.

    Usage: the program's folder holds device.props and node-<profile>.props (one "key=value" a
    line) and profile (the profile's name). SIGHUP switches to the profile the file names now:
    the old node goes and the new one comes, as a profile switch on a desktop does. The program
    ends on SIGTERM, or when the session ends.
*/
#include <pipewire/pipewire.h>
#include <spa/monitor/device.h>
#include <spa/monitor/utils.h>
#include <spa/utils/hook.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <pthread.h>
#include <string>
#include <utility>

namespace
{
using Properties = std::map<std::string, std::string>;

Properties readProperties (const std::string& path)
{
    Properties properties;
    std::ifstream file (path);

    for (std::string line; std::getline (file, line);)
        if (const auto at = line.find ('='); at != std::string::npos)
            properties[line.substr (0, at)] = line.substr (at + 1);

    return properties;
}

std::string readLine (const std::string& path)
{
    std::ifstream file (path);
    std::string line;
    std::getline (file, line);
    return line;
}

pw_properties* toPipeWire (const Properties& properties)
{
    auto* result = pw_properties_new (nullptr, nullptr);

    for (const auto& [key, value] : properties)
        pw_properties_set (result, key.c_str(), value.c_str());

    return result;
}

/** A Device that has properties and nothing else: no profiles, no routes, no nodes of its own. */
struct ExportedDevice
{
    spa_device device {};
    spa_hook_list hooks {};
    pw_properties* properties = nullptr;

    static int addListener (void* object, spa_hook* listener, const spa_device_events* events, void* data)
    {
        auto& self = *static_cast<ExportedDevice*> (object);
        spa_hook_list save;
        spa_hook_list_isolate (&self.hooks, &save, listener, events, data);

        spa_device_info info {};
        info.version = SPA_VERSION_DEVICE_INFO;
        info.change_mask = SPA_DEVICE_CHANGE_MASK_PROPS;
        info.props = &self.properties->dict;
        spa_device_emit_info (&self.hooks, &info);

        spa_hook_list_join (&self.hooks, &save);
        return 0;
    }

    static int sync (void* object, int seq)
    {
        auto& self = *static_cast<ExportedDevice*> (object);
        spa_device_emit_result (&self.hooks, seq, 0, 0, nullptr);
        return 0;
    }

    static int enumParams (void*, int, std::uint32_t, std::uint32_t, std::uint32_t, const spa_pod*) { return -ENOTSUP; }
    static int setParam (void*, std::uint32_t, std::uint32_t, const spa_pod*) { return -ENOTSUP; }

    explicit ExportedDevice (pw_properties* deviceProperties) :
        properties (deviceProperties)
    {
        static const spa_device_methods methods { SPA_VERSION_DEVICE_METHODS, addListener, sync, enumParams, setParam };
        spa_hook_list_init (&hooks);
        device.iface = SPA_INTERFACE_INIT (SPA_TYPE_INTERFACE_Device, SPA_VERSION_DEVICE, &methods, this);
    }
};

struct Card
{
    std::string folder;
    pw_main_loop* loop = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener {};
    pw_proxy* deviceProxy = nullptr;
    spa_hook deviceListener {};
    std::uint32_t deviceId = SPA_ID_INVALID;
    pw_proxy* node = nullptr;

    void makeNode()
    {
        // The old node goes in the daemon; its proxy stays until the daemon has let go of it.
        if (node != nullptr)
            pw_core_destroy (core, std::exchange (node, nullptr));

        auto properties = readProperties (folder + "/node-" + readLine (folder + "/profile") + ".props");
        properties[PW_KEY_DEVICE_ID] = std::to_string (deviceId);
        auto* made = toPipeWire (properties);
        node = (pw_proxy*) pw_core_create_object (core, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &made->dict, 0);
        pw_properties_free (made);
    }

    static void onDeviceBound (void* data, std::uint32_t id)
    {
        auto& card = *static_cast<Card*> (data);
        card.deviceId = id;
        card.makeNode();
    }

    static void onCoreError (void* data, std::uint32_t id, int, int result, const char* message)
    {
        std::fprintf (stderr, "rig card: error %d on %u: %s\n", result, id, message);

        if (id == PW_ID_CORE && result == -EPIPE)
            pw_main_loop_quit (static_cast<Card*> (data)->loop);
    }

    static void onSwitch (void* data, int)
    {
        auto& card = *static_cast<Card*> (data);

        if (card.deviceId != SPA_ID_INVALID)
            card.makeNode();
    }

    static void onEnd (void* data, int)
    {
        pw_main_loop_quit (static_cast<Card*> (data)->loop);
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    // Blocked in every thread PipeWire starts, so that the loop alone takes them.
    sigset_t handled;
    sigemptyset (&handled);

    for (const auto signal : { SIGHUP, SIGTERM, SIGINT })
        sigaddset (&handled, signal);

    pthread_sigmask (SIG_BLOCK, &handled, nullptr);
    pw_init (&argc, &argv);

    Card card;
    card.folder = argv[1];
    card.loop = pw_main_loop_new (nullptr);
    auto* loop = pw_main_loop_get_loop (card.loop);
    auto* context = pw_context_new (loop, pw_properties_new (PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0);
    card.core = pw_context_connect (context, nullptr, 0);

    if (card.core == nullptr)
    {
        std::perror ("rig card: no PipeWire session");
        return 1;
    }

    pw_loop_add_signal (loop, SIGHUP, Card::onSwitch, &card);
    pw_loop_add_signal (loop, SIGTERM, Card::onEnd, &card);
    pw_loop_add_signal (loop, SIGINT, Card::onEnd, &card);

    static const auto coreEvents = []
    {
        pw_core_events e {};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = Card::onCoreError;
        return e;
    }();
    pw_core_add_listener (card.core, &card.coreListener, &coreEvents, &card);

    auto* deviceProperties = toPipeWire (readProperties (card.folder + "/device.props"));
    ExportedDevice device (deviceProperties);
    card.deviceProxy = (pw_proxy*) pw_core_export (card.core, SPA_TYPE_INTERFACE_Device, &deviceProperties->dict, &device.device, 0);

    static const auto proxyEvents = []
    {
        pw_proxy_events e {};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = Card::onDeviceBound;
        return e;
    }();
    pw_proxy_add_listener (card.deviceProxy, &card.deviceListener, &proxyEvents, &card);

    pw_main_loop_run (card.loop);

    if (card.node != nullptr)
        pw_proxy_destroy (card.node);

    spa_hook_remove (&card.deviceListener);
    pw_proxy_destroy (card.deviceProxy);
    pw_core_disconnect (card.core);
    pw_context_destroy (context);
    pw_main_loop_destroy (card.loop);
    pw_properties_free (deviceProperties);
    pw_deinit();
    return 0;
}
