/*
 * Connects to PipeWire as a client, mirrors its sinks, cards and clock settings, and lets other
 * threads read and change them. Registry events create and remove the mirrored objects on the
 * loop's thread, and each public call looks them up under the loop's lock. Changes travel the
 * other way through a NotificationQueue, so the listener runs on a third thread without that lock.
 * connect() hands out a graph only after open() has seen the first reports arrive. Once the
 * connection is lost, lookups find no sink any more.
 */
#include "machines/linux/pipewire/PipeWireGraph.h"

#include "machines/linux/pipewire/CardDevice.h"
#include "machines/linux/pipewire/ChannelLayout.h"
#include "machines/linux/pipewire/ClockSettings.h"
#include "machines/linux/pipewire/NotificationQueue.h"
#include "machines/linux/pipewire/OutputMeter.h"
#include "machines/linux/pipewire/SinkNode.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace linuxaudio
{
namespace
{
/** Holds the PipeWire loop's lock, which its thread holds while it calls back; the lock is
    recursive, so a call made from within a callback takes it again without harm. */
class LoopLock final
{
public:
    explicit LoopLock (pw_thread_loop* lockedLoop) :
        loop (lockedLoop) { pw_thread_loop_lock (loop); }
    ~LoopLock() { pw_thread_loop_unlock (loop); }

    // A copy would unlock the loop a second time.
    LoopLock (const LoopLock&) = delete;
    LoopLock& operator= (const LoopLock&) = delete;

private:
    pw_thread_loop* loop;
};

// How long one round trip waits for an answer, not the whole of connecting, which makes three of
// them.
constexpr int answerSeconds = 3;
} // namespace

//==============================================================================
/** Everything that lives on the PipeWire loop. Its state is guarded by the loop's lock alone:
    the loop's thread holds it whenever it calls back, and every call of the graph takes it. */
struct PipeWireGraph::Session final : private SinkNode::Reports
{
    Session (Listener& listenerToTell, const std::atomic<bool>& cancelledFlag) :
        listener (listenerToTell),
        cancelled (cancelledFlag) {}

    // Also runs after an open() that stopped halfway, so each step checks whether its object
    // exists. The order is that of dependence: meters, sinks and devices hold objects of the
    // connection and go before registry and core, and the loop itself goes last.
    ~Session()
    {
        closeNotifications();

        // Has to be called without the loop's lock, as it waits for the loop's thread. After it no
        // callback can run, so the rest needs no lock.
        if (loop != nullptr)
            pw_thread_loop_stop (loop);

        meters.clear();
        sinks.clear();
        devices.clear();

        if (meterCheck != nullptr)
            pw_loop_destroy_source (pw_thread_loop_get_loop (loop), meterCheck);

        forgetSettings();

        if (registry != nullptr)
        {
            spa_hook_remove (&registryListener);
            pw_proxy_destroy ((pw_proxy*) registry);
        }

        if (core != nullptr)
        {
            spa_hook_remove (&coreListener);
            pw_core_disconnect (core);
        }

        if (context != nullptr)
            pw_context_destroy (context);

        if (loop != nullptr)
            pw_thread_loop_destroy (loop);
    }

    /** Waits for a notification that runs, outside the loop's lock, since it may call the graph. */
    void closeNotifications()
    {
        std::unique_ptr<NotificationQueue> closing;

        if (loop != nullptr)
        {
            const LoopLock locked (loop);
            // Once moved out, tell() finds no queue and drops what the loop still reports. The
            // queue is destroyed only after the lock is released, because its destructor joins a
            // thread that may be waiting for that lock.
            closing = std::move (notifications);
        }

        closing.reset();
    }

    /** The problem, or an empty string once connected and the first reports are in. */
    std::string open()
    {
        static std::once_flag initialised;
        // The library is initialised once per process, however many sessions are opened.
        std::call_once (initialised, []
                        { pw_init (nullptr, nullptr); });

        loop = pw_thread_loop_new ("pelvano-pipewire", nullptr);
        context = loop == nullptr ? nullptr : newContext (loop);

        if (context == nullptr)
            return std::string ("PipeWire's client library could not start (") + (errno == ENOENT ? "no client.conf: is PipeWire installed?" : std::strerror (errno)) + ")";

        if (pw_thread_loop_start (loop) != 0)
            return "PipeWire's client library could not start";

        // The loop's thread runs from here on, so everything it shares is touched under the lock.
        // On an early return the lock is released before connect() destroys the session, which the
        // destructor relies on.
        const LoopLock locked (loop);
        core = pw_context_connect (context, nullptr, 0);

        if (core == nullptr)
            return std::string ("no PipeWire session (") + std::strerror (errno) + ")";

        // Created without a time, so it does not fire until watchMeters() sets one.
        meterCheck = pw_loop_add_timer (pw_thread_loop_get_loop (loop), onMeterCheck, this);
        pw_core_add_listener (core, &coreListener, &coreEvents(), this);
        registry = pw_core_get_registry (core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener (registry, &registryListener, &registryEvents(), this);

        // The globals, then each bound object's info, then the parameters it subscribed to.
        for (int reports = 0; reports < 3; ++reports)
            if (! roundTrip())
                return lost ? "PipeWire went away while connecting" : cancelled ? "connecting was cancelled"
                                                                                : "PipeWire does not answer";

        return {};
    }

    /** Where PipeWire is not installed, its client configuration is missing and the library would
        log that in lines of its own before the one line the machine gives for it: its log stays
        quiet while the context is made, unless PIPEWIRE_DEBUG asks for it. */
    static pw_context* newContext (pw_thread_loop* contextLoop)
    {
        const auto quiet = std::getenv ("PIPEWIRE_DEBUG") == nullptr;
        const auto level = pw_log_level;

        if (quiet)
            pw_log_set_level (SPA_LOG_LEVEL_NONE);

        auto* made = pw_context_new (pw_thread_loop_get_loop (contextLoop), pw_properties_new (PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0);
        // Setting the log level back may change errno, which open() reads to tell a missing
        // configuration from other failures.
        const auto error = errno;

        if (quiet)
            pw_log_set_level (level);

        errno = error;
        return made;
    }

    //==============================================================================
    /** Waits with the loop locked, from a thread other than the loop's; a tenth of a second at
        most once cancelled. */
    bool roundTrip()
    {
        constexpr std::int64_t slice = 100000000; // ns
        roundTripDone = false;
        // The answer cannot be handled before its number is stored, since the loop's thread needs
        // the lock and gets it only during the wait below.
        roundTripSeq = pw_core_sync (core, PW_ID_CORE, roundTripSeq);

        // Waiting in slices lets the cancelled flag be noticed, as nothing signals the loop when
        // it is set. Without an answer, the slice that begins at waited = 3 s is the last, so the
        // wait gives up after 31 slices, about 3.1 s.
        for (std::int64_t waited = 0; ! roundTripDone && ! lost && ! cancelled; waited += slice)
        {
            timespec until {};
            // The wait takes a point in time and not a duration, so it is computed anew for each
            // slice.
            pw_thread_loop_get_time (loop, &until, slice);

            if (pw_thread_loop_timed_wait_full (loop, &until) != 0 && waited >= answerSeconds * 1000000000LL)
                return false;
        }

        return roundTripDone && ! lost;
    }

    static const pw_core_events& coreEvents()
    {
        static const auto events = []
        {
            pw_core_events e {};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = onCoreDone;
            e.error = onCoreError;
            return e;
        }();
        return events;
    }

    static void onCoreDone (void* data, std::uint32_t id, int seq)
    {
        auto& session = *static_cast<Session*> (data);

        // The number must match the latest sync, so that a late answer to an earlier one does not
        // end the present wait.
        if (id == PW_ID_CORE && seq == session.roundTripSeq)
        {
            session.roundTripDone = true;
            pw_thread_loop_signal (session.loop, false);
        }
    }

    static void onCoreError (void* data, std::uint32_t id, int, int result, const char*)
    {
        auto& session = *static_cast<Session*> (data);

        // Only a broken pipe on the core means that the connection is gone; errors of single
        // objects are passed over. Testing lost makes the listener hear of it once.
        if (id != PW_ID_CORE || result != -EPIPE || session.lost)
            return;

        session.lost = true;
        // Wakes a roundTrip() that waits, so that connecting fails at once instead of after its
        // time limit.
        pw_thread_loop_signal (session.loop, false);
        session.tell ([] (Listener& l)
                      { l.connectionLost(); });
    }

    //==============================================================================
    static const pw_registry_events& registryEvents()
    {
        static const auto events = []
        {
            pw_registry_events e {};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = onGlobal;
            e.global_remove = onGlobalRemove;
            return e;
        }();
        return events;
    }

    // Called for each object that PipeWire announces, both those present at the start and later
    // ones. Sinks, card devices and the "settings" metadata are kept; the rest is ignored.
    static void onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* properties)
    {
        auto& session = *static_cast<Session*> (data);

        if (equals (type, PW_TYPE_INTERFACE_Node) && equals (lookup (properties, PW_KEY_MEDIA_CLASS), "Audio/Sink"))
        {
            const auto* serial = lookup (properties, PW_KEY_OBJECT_SERIAL);
            // Reports is a private base, so the conversion has to happen here inside Session;
            // std::make_unique would not be allowed to make it.
            SinkNode::Reports& reports = session;
            // Where the sink has no serial, its id takes that place as the meter's target.
            session.sinks[id] = std::make_unique<SinkNode> (*pw_thread_loop_get_loop (session.loop), *session.registry, id, serial == nullptr ? std::to_string (id) : serial, reports);
        }
        else if (equals (type, PW_TYPE_INTERFACE_Device) && equals (lookup (properties, PW_KEY_MEDIA_CLASS), "Audio/Device"))
            session.devices[id] = std::make_unique<CardDevice> (*session.registry, id, [&session]
                                                                { session.propertiesChanged (0); });
        else if (equals (type, PW_TYPE_INTERFACE_Metadata) && equals (lookup (properties, PW_KEY_METADATA_NAME), "settings"))
            session.bindSettings (id);
    }

    static void onGlobalRemove (void* data, std::uint32_t id)
    {
        auto& session = *static_cast<Session*> (data);

        if (id == session.settingsId)
            session.forgetSettings();

        // A meter is stored under its sink's id and ends with it, without waiting for the timer.
        session.meters.erase (id);

        // Sinks and devices share one range of ids, so at most one of the two is erased. Objects
        // that were never kept cause no notification.
        if (session.sinks.erase (id) + session.devices.erase (id) > 0)
            session.tell ([] (Listener& l)
                          { l.sinkNodesChanged(); });
    }

    //==============================================================================
    void bindSettings (std::uint32_t id)
    {
        // Settings announced a second time replace the first, whose listener hook has to be free
        // before it is used again.
        forgetSettings();
        settings = (pw_metadata*) pw_registry_bind (registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0);

        if (settings == nullptr)
            return;

        static const auto events = []
        {
            pw_metadata_events e {};
            e.version = PW_VERSION_METADATA_EVENTS;
            e.property = onSetting;
            return e;
        }();
        // Set only after the bind succeeded, so settingsId is valid exactly while settings is not
        // null.
        settingsId = id;
        pw_metadata_add_listener (settings, &settingsListener, &events, this);
    }

    void forgetSettings()
    {
        if (settings == nullptr)
            return;

        spa_hook_remove (&settingsListener);
        pw_proxy_destroy ((pw_proxy*) settings);
        settings = nullptr;
        settingsId = SPA_ID_INVALID;
    }

    static int onSetting (void* data, std::uint32_t subject, const char* key, const char*, const char* value)
    {
        auto& session = *static_cast<Session*> (data);

        // The graph-wide settings are stored under the core's id; entries about other objects are
        // not clock settings.
        if (subject != PW_ID_CORE)
            return 0;

        // No key: every setting was removed.
        const auto changed = key == nullptr ? session.forgetClock() : session.clock.apply (key, value);

        // A sink that reports no rate of its own takes it from the clock, so any of them may now
        // have a different one.
        if (changed)
            for (const auto& [id, sink] : session.sinks)
                session.rateChanged (id);

        return 0;
    }

    bool forgetClock()
    {
        // Every setting is forgotten, whichever of them held a value.
        auto changed = false;

        for (const auto* name : { "clock.rate", "clock.force-rate" })
            changed = clock.apply (name, nullptr) || changed;

        return changed;
    }

    //==============================================================================
    SinkNode* findSink (NodeId node) const
    {
        if (lost)
            return nullptr;

        const auto found = sinks.find (node);
        return found == sinks.end() ? nullptr : found->second.get();
    }

    /** The Device a node belongs to, where the graph knows it. */
    const NodeProperties* deviceOf (const SinkNode& sink) const
    {
        const auto& properties = sink.getProperties();
        const auto id = properties.find (PW_KEY_DEVICE_ID);

        if (id == properties.end())
            return nullptr;

        // The property holds the id as decimal text, while the map uses the number.
        const auto device = devices.find ((std::uint32_t) std::strtoul (id->second.c_str(), nullptr, 10));
        return device == devices.end() ? nullptr : &device->second->getProperties();
    }

    //==============================================================================
    /** Checks twice a second for meters nobody asks for, while there are meters. */
    void watchMeters()
    {
        if (meterCheck == nullptr)
            return;

        timespec interval { 0, 500000000 };
        // The first time is given as well as the interval, both relative to now. A further meter
        // just starts the half second anew.
        pw_loop_update_timer (pw_thread_loop_get_loop (loop), meterCheck, &interval, &interval, false);
    }

    // Runs on the loop's thread, so the lock is already held. With a patience of 1 s and a check
    // each 0.5 s, a meter goes roughly 1 to 1.5 s after its last ask; the next getPeaks() makes a
    // new one.
    static void onMeterCheck (void* data, std::uint64_t)
    {
        constexpr std::chrono::seconds meterPatience { 1 };
        auto& session = *static_cast<Session*> (data);
        auto& meters = session.meters;

        for (auto meter = meters.begin(); meter != meters.end();)
            meter = meter->second->isUnaskedFor (meterPatience) ? meters.erase (meter) : std::next (meter);

        if (meters.empty())
        {
            // A zero time disarms the timer, so an unmetered session causes no wake-ups.
            timespec never { 0, 0 };
            pw_loop_update_timer (pw_thread_loop_get_loop (session.loop), session.meterCheck, &never, nullptr, false);
        }
    }

    // Called with the loop's lock held, which guards the notifications pointer. The call is copied
    // into the queue and must carry its values with it, as it runs later on another thread.
    // Capturing this is sound because the destructor waits for that thread before anything else is
    // taken down.
    template <typename Call>
    void tell (Call call)
    {
        if (notifications != nullptr)
            notifications->post ([this, call]
                                 { call (listener); });
    }

    // The node does not matter here: the listener hears only that something about the sinks
    // changed and has to look them up again.
    void propertiesChanged (std::uint32_t) override
    {
        tell ([] (Listener& l)
              { l.sinkNodesChanged(); });
    }

    void rateChanged (std::uint32_t node) override
    {
        tell ([node] (Listener& l)
              { l.sampleRateChanged (node); });
    }

    void volumeChanged (std::uint32_t node, const VolumeChange& change) override
    {
        tell ([node, change] (Listener& l)
              { l.softwareVolumeChanged (node, change); });
    }

    //==============================================================================
    Listener& listener;
    // Held by reference like the listener, so that a cancel from another thread is seen during
    // open(); only roundTrip() and its error message read it.
    const std::atomic<bool>& cancelled;
    std::unique_ptr<NotificationQueue> notifications = std::make_unique<NotificationQueue>();

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener {};
    pw_registry* registry = nullptr;
    spa_hook registryListener {};
    int roundTripSeq = 0;
    // Written by callbacks on the loop's thread and read under its lock. Nothing sets lost back,
    // so a new connection needs a new session.
    bool roundTripDone = false, lost = false;

    pw_metadata* settings = nullptr;
    spa_hook settingsListener {};
    std::uint32_t settingsId = SPA_ID_INVALID;
    ClockSettings clock;

    std::map<NodeId, std::unique_ptr<SinkNode>> sinks;
    std::map<std::uint32_t, std::unique_ptr<CardDevice>> devices;
    std::map<NodeId, std::unique_ptr<OutputMeter>> meters;
    spa_source* meterCheck = nullptr;
};

//==============================================================================
PipeWireGraph::Connection PipeWireGraph::connect (Listener& listener, const std::atomic<bool>& cancelled)
{
    auto session = std::make_unique<Session> (listener, cancelled);
    auto problem = session->open();

    // Returning destroys the session, which undoes whatever open() had reached.
    if (! problem.empty())
        return { nullptr, std::move (problem) };

    return { std::unique_ptr<PipeWireGraph> (new PipeWireGraph (std::move (session))), {} };
}

PipeWireGraph::PipeWireGraph (std::unique_ptr<Session> openSession) :
    session (std::move (openSession))
{
}

// Defined here because Session is complete only in this file, and destroying its unique_ptr needs
// the full type.
PipeWireGraph::~PipeWireGraph() = default;

std::optional<NodeId> PipeWireGraph::findSinkOfCard (const AlsaCard& card) const
{
    const LoopLock locked (session->loop);

    // Tested here because the loop below goes through the sinks directly and not through
    // findSink(), which has this check.
    if (session->lost)
        return std::nullopt;

    // The map is ordered by id, so of several matching sinks the one with the lowest id is
    // returned.
    for (const auto& [id, sink] : session->sinks)
        if (isSinkOfCard (sink->getProperties(), card, session->deviceOf (*sink)))
            return id;

    return std::nullopt;
}

// The sink's own current rate comes first, then the forced rate, then the default. With no current
// rate, a default of 48000 and a forced 96000 give 96000, and without the forced rate 48000. If
// all are unknown there is no answer.
std::optional<int> PipeWireGraph::getSampleRate (NodeId node) const
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);

    if (sink == nullptr)
        return std::nullopt;

    if (const auto running = sink->getCurrentRate())
        return running;

    const auto& clock = session->clock;
    const auto rate = clock.forcedRate() > 0 ? clock.forcedRate() : clock.defaultRate();
    return rate > 0 ? std::optional<int> (rate) : std::nullopt;
}

NodeProperties PipeWireGraph::getProperties (NodeId node) const
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);
    return sink == nullptr ? NodeProperties() : sink->getProperties();
}

int PipeWireGraph::getDefaultRate() const
{
    const LoopLock locked (session->loop);
    return session->clock.defaultRate();
}

// The node only decides whether the rate is allowed; the setting itself forces the rate of the
// whole graph. Without a bound settings object, or when no offer accepts the rate, nothing is
// written.
bool PipeWireGraph::setSampleRate (NodeId node, int rate)
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);

    if (sink == nullptr || session->settings == nullptr)
        return false;

    const auto& offers = sink->getRateOffers();

    if (std::none_of (offers.begin(), offers.end(), [rate] (const RateOffer& offer)
                      { return offer.accepts (rate); }))
        return false;

    // The desktop's own rate is no rate to force: the setting is given back.
    const auto forced = rate == session->clock.defaultRate() ? 0 : rate;
    // True means that the request went out. The stored clock is not touched here; it follows when
    // the property event reaches onSetting().
    return pw_metadata_set_property (session->settings, PW_ID_CORE, "clock.force-rate", nullptr, std::to_string (forced).c_str()) >= 0;
}

std::optional<std::vector<float>> PipeWireGraph::getChannelVolumes (NodeId node) const
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);

    // Volumes that have not been reported yet give no answer, so the caller can tell them from a
    // sink that is turned down.
    if (sink == nullptr || ! sink->getVolume().isKnown())
        return std::nullopt;

    return sink->getVolume().current().channelVolumes;
}

std::optional<bool> PipeWireGraph::getMute (NodeId node) const
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);
    // The mute is optional in itself, so unlike the volumes it needs no isKnown() check.
    return sink == nullptr ? std::nullopt : sink->getVolume().current().mute;
}

bool PipeWireGraph::setChannelVolume (NodeId node, std::size_t channel, float amplitude)
{
    const LoopLock locked (session->loop);
    auto* sink = session->findSink (node);

    // Any outcome but a refusal counts as success, and a sink that is gone counts as failure.
    return sink != nullptr && sink->writeChannelVolume (channel, amplitude) != SinkNode::Write::refused;
}

bool PipeWireGraph::setMute (NodeId node, bool muted)
{
    const LoopLock locked (session->loop);
    auto* sink = session->findSink (node);

    return sink != nullptr && sink->writeMute (muted) != SinkNode::Write::refused;
}

// The first ask for a node starts its meter, so it usually returns nothing until a first block has
// arrived. Each ask also renews the meter's time, so a caller has to ask more often than once a
// second to keep it.
std::vector<float> PipeWireGraph::getPeaks (NodeId node)
{
    const LoopLock locked (session->loop);
    const auto* sink = session->findSink (node);

    if (sink == nullptr)
        return {};

    // Creates an empty entry where there is none; it is filled under the same lock, so the timer
    // never meets a null meter.
    auto& meter = session->meters[node];

    if (meter == nullptr)
    {
        meter = std::make_unique<OutputMeter> (*session->core, sink->getSerial(), channelPositionsOf (sink->getProperties()));
        // The timer was disarmed when the last meter went, so each new meter sets it again.
        session->watchMeters();
    }

    return meter->getPeaks();
}

bool PipeWireGraph::isMetering (NodeId node) const
{
    const LoopLock locked (session->loop);
    // Only looks, without renewing the meter's time, so asking this does not keep a meter alive.
    return session->meters.count (node) > 0;
}
} // namespace linuxaudio
