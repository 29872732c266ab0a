/*
 * Takes one snapshot of a PipeWire session over a short-lived connection and finds a card's sink
 * in it. The caller's thread runs a main loop of its own, and the callbacks gather what they hear
 * in one Probe. Globals are bound as the registry reports them, the bound objects then tell their
 * properties, and two round trips mark when both are in. The result is copied into a SessionLook
 * before the Probe takes the connection down. A failed connection, an error on the core or the
 * timeout gives no result.
 */
#include "machines/linux/pipewire/SessionProbe.h"

#include "machines/linux/pipewire/CardDevice.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <cstring>
#include <list>
#include <memory>

namespace linuxaudio
{
namespace
{
// Limits the whole run of the loop, both round trips together, not each of them.
constexpr int answerSeconds = 3;

/** A sink node bound for its properties, which the registry's globals carry only a few of. */
struct BoundSink
{
    pw_node* proxy = nullptr;
    spa_hook listener {};
    NodeProperties properties;

    ~BoundSink()
    {
        // The hook goes first, so no event reaches an entry being taken down. Nothing here checks
        // for null: an entry is made only once its bind has worked.
        spa_hook_remove (&listener);
        pw_proxy_destroy ((pw_proxy*) proxy);
    }
};

/** One look: the globals, then the bound objects' properties, each ended by a round trip. */
struct Probe
{
    pw_main_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_metadata* settings = nullptr;
    spa_hook coreListener {}, registryListener {}, settingsListener {};
    std::list<BoundSink> sinks;
    std::map<std::uint32_t, std::unique_ptr<CardDevice>> devices;
    ClockSettings clock;
    int pendingSeq = 0, roundTripsLeft = 2;
    bool answered = false;

    ~Probe()
    {
        // Bound objects go before the core, the core before its context, the context before its
        // loop. The two containers are cleared by hand because members are destroyed only after
        // this body, when the core would be gone. The null checks serve a Probe that never got
        // connected.
        sinks.clear();
        devices.clear();

        if (settings != nullptr)
            pw_proxy_destroy ((pw_proxy*) settings);

        if (registry != nullptr)
            pw_proxy_destroy ((pw_proxy*) registry);

        if (core != nullptr)
            pw_core_disconnect (core);

        if (context != nullptr)
            pw_context_destroy (context);

        if (loop != nullptr)
            pw_main_loop_destroy (loop);
    }
};

int onProperty (void* data, std::uint32_t subject, const char* key, const char*, const char* value)
{
    // The graph-wide settings hang on subject 0, the core's id. A null key tells that a subject's
    // properties were cleared and names nothing to apply.
    if (subject == PW_ID_CORE && key != nullptr)
        static_cast<Probe*> (data)->clock.apply (key, value);

    return 0;
}

void bindSettings (Probe& probe, std::uint32_t id)
{
    static const auto events = []
    {
        pw_metadata_events e {};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = onProperty;
        return e;
    }();

    probe.settings = (pw_metadata*) pw_registry_bind (probe.registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0);

    if (probe.settings != nullptr)
        pw_metadata_add_listener (probe.settings, &probe.settingsListener, &events, &probe);
}

void onSinkInfo (void* data, const pw_node_info* info)
{
    if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0 && info->props != nullptr)
        static_cast<BoundSink*> (data)->properties = toProperties (*info->props);
}

void bindSink (Probe& probe, std::uint32_t id)
{
    // PipeWire keeps a pointer to this table rather than a copy, so it has to outlive the
    // listener.
    static const auto events = []
    {
        pw_node_events e {};
        e.version = PW_VERSION_NODE_EVENTS;
        e.info = onSinkInfo;
        return e;
    }();

    auto* proxy = (pw_node*) pw_registry_bind (probe.registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0);

    if (proxy == nullptr)
        return;

    // The listener keeps the addresses of the entry and its hook; a list leaves them in place as
    // it grows, where a vector would move them.
    auto& sink = probe.sinks.emplace_back();
    sink.proxy = proxy;
    pw_node_add_listener (proxy, &sink.listener, &events, &sink);
}

void onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props)
{
    auto& probe = *static_cast<Probe*> (data);

    if (probe.settings == nullptr && equals (type, PW_TYPE_INTERFACE_Metadata) && equals (lookup (props, PW_KEY_METADATA_NAME), "settings"))
        bindSettings (probe, id);
    else if (equals (type, PW_TYPE_INTERFACE_Node) && equals (lookup (props, PW_KEY_MEDIA_CLASS), "Audio/Sink"))
        bindSink (probe, id);
    else if (equals (type, PW_TYPE_INTERFACE_Device) && equals (lookup (props, PW_KEY_MEDIA_CLASS), "Audio/Device"))
        probe.devices[id] = std::make_unique<CardDevice> (*probe.registry, id, [] {});
}

void onDone (void* data, std::uint32_t id, int seq)
{
    auto& probe = *static_cast<Probe*> (data);

    if (id != PW_ID_CORE || seq != probe.pendingSeq)
        return;

    // Goes from 2 to 1 and asks again, then from 1 to 0 and ends. The daemon answers in order: the
    // first done follows the globals, the second the properties of what was bound meanwhile, since
    // those requests went out before this sync.
    if (--probe.roundTripsLeft > 0)
    {
        probe.pendingSeq = pw_core_sync (probe.core, PW_ID_CORE, 0);
        return;
    }

    probe.answered = true;
    pw_main_loop_quit (probe.loop);
}

void onError (void* data, std::uint32_t id, int, int, const char*)
{
    // An error on a single object, such as a node that went meanwhile, does not end the look. One
    // on the core does, with answered still false.
    if (id == PW_ID_CORE)
        pw_main_loop_quit (static_cast<Probe*> (data)->loop);
}

void onTimeout (void* data, std::uint64_t)
{
    pw_main_loop_quit (static_cast<Probe*> (data)->loop);
}

SessionLook lookOf (const Probe& probe)
{
    SessionLook look { probe.clock, {}, {} };

    for (const auto& sink : probe.sinks)
        look.sinks.push_back (sink.properties);

    for (const auto& [id, device] : probe.devices)
        look.devices[id] = device->getProperties();

    return look;
}
} // namespace

std::optional<SessionLook::CardSink> SessionLook::findSinkOf (const AlsaCard& card) const
{
    for (const auto& sink : sinks)
    {
        // A device.id of "47" looks up device 47. A sink without the key, or whose device is not
        // in the map, is still compared, with a null device.
        const auto deviceId = sink.find ("device.id");
        const auto device = deviceId == sink.end() ? devices.end() : devices.find ((std::uint32_t) std::strtoul (deviceId->second.c_str(), nullptr, 10));
        const auto* deviceProperties = device == devices.end() ? nullptr : &device->second;

        if (isSinkOfCard (sink, card, deviceProperties))
            return CardSink { sink, deviceProperties != nullptr ? *deviceProperties : NodeProperties() };
    }

    return std::nullopt;
}

std::optional<SessionLook> probeSession()
{
    pw_init (nullptr, nullptr);
    Probe probe;
    probe.loop = pw_main_loop_new (nullptr);
    probe.context = probe.loop != nullptr ? pw_context_new (pw_main_loop_get_loop (probe.loop), pw_properties_new (PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0) : nullptr;
    probe.core = probe.context != nullptr ? pw_context_connect (probe.context, nullptr, 0) : nullptr;

    if (probe.core == nullptr)
        return std::nullopt;

    static const auto coreEvents = []
    {
        pw_core_events e {};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = onDone;
        e.error = onError;
        return e;
    }();
    static const auto registryEvents = []
    {
        pw_registry_events e {};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = onGlobal;
        return e;
    }();

    pw_core_add_listener (probe.core, &probe.coreListener, &coreEvents, &probe);
    probe.registry = pw_core_get_registry (probe.core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener (probe.registry, &probe.registryListener, &registryEvents, &probe);
    probe.pendingSeq = pw_core_sync (probe.core, PW_ID_CORE, 0);

    auto* timer = pw_loop_add_timer (pw_main_loop_get_loop (probe.loop), onTimeout, &probe);
    timespec timeout { answerSeconds, 0 };
    pw_loop_update_timer (pw_main_loop_get_loop (probe.loop), timer, &timeout, nullptr, false);
    pw_main_loop_run (probe.loop);
    pw_loop_destroy_source (pw_main_loop_get_loop (probe.loop), timer);

    if (! probe.answered)
        return std::nullopt;

    return lookOf (probe);
}

std::string pipeWireLibraryVersion()
{
    return pw_get_library_version();
}
} // namespace linuxaudio
