/*
 * Reads the clock settings of a PipeWire session once, over a connection made for that and closed
 * on return. The calling thread blocks in its own main loop while callbacks fill a Probe: the
 * registry leads to the metadata object named "settings", whose properties are applied to the
 * clock one by one. The loop ends after the second round trip, on an error of the core or on the
 * timeout, and only the first of these yields a result.
 */
#include "machines/linux/pipewire/SettingsProbe.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <cstring>

namespace linuxaudio
{
namespace
{
constexpr int answerSeconds = 3;

/** One look: the globals, then the settings' properties, each ended by a round trip. */
struct Probe
{
    pw_main_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_metadata* settings = nullptr;
    spa_hook coreListener {}, registryListener {}, settingsListener {};
    ClockSettings clock;
    int pendingSeq = 0, roundTripsLeft = 2;
    bool answered = false;

    ~Probe()
    {
        // The order matters: proxies belong to the core, the core to the context, and the context
        // runs on the loop. After a failed connection only the parts that were made are taken
        // down.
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
    if (subject == PW_ID_CORE && key != nullptr)
        static_cast<Probe*> (data)->clock.apply (key, value);

    return 0;
}

void onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props)
{
    auto& probe = *static_cast<Probe*> (data);
    const char* name = props != nullptr ? spa_dict_lookup (props, PW_KEY_METADATA_NAME) : nullptr;

    // The first match is kept and later ones are passed over. The name is checked for null before
    // strcmp, which must not be given one.
    if (probe.settings != nullptr || std::strcmp (type, PW_TYPE_INTERFACE_Metadata) != 0 || name == nullptr || std::strcmp (name, "settings") != 0)
        return;

    // Static because the listener holds on to the table's address for as long as it is registered.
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

void onDone (void* data, std::uint32_t id, int seq)
{
    auto& probe = *static_cast<Probe*> (data);

    if (id != PW_ID_CORE || seq != probe.pendingSeq)
        return;

    // One round trip is not enough: the settings are bound while the first is under way, so their
    // properties may come after its done. The sync sent here goes out behind that bind, so its
    // done comes behind the properties. A done with another sequence number does not count.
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
    if (id == PW_ID_CORE)
        pw_main_loop_quit (static_cast<Probe*> (data)->loop);
}

void onTimeout (void* data, std::uint64_t)
{
    pw_main_loop_quit (static_cast<Probe*> (data)->loop);
}
} // namespace

std::optional<ClockSettings> probeClockSettings()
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
    // Three seconds from here for everything the loop waits for; with no interval given, the timer
    // fires once.
    timespec timeout { answerSeconds, 0 };
    pw_loop_update_timer (pw_main_loop_get_loop (probe.loop), timer, &timeout, nullptr, false);
    pw_main_loop_run (probe.loop);
    pw_loop_destroy_source (pw_main_loop_get_loop (probe.loop), timer);

    if (! probe.answered)
        return std::nullopt;

    // A session that has no settings metadata still completes both round trips; the clock is then
    // returned as it was constructed.
    return probe.clock;
}

std::string pipeWireLibraryVersion()
{
    return pw_get_library_version();
}
} // namespace linuxaudio
