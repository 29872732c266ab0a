/*
 * Mirrors one sink node of the PipeWire graph: its properties, rate, offered rates and software
 * volume. Events from the daemon come in through onInfo and onParam, update the mirror and reach
 * Reports only when something differs. Writes go the other way: the new value is recorded in the
 * volume first, then sent to the node, and a timer watches for values whose report never comes.
 * Callbacks hold this object's address, so it must stay where it was constructed.
 */
#include "machines/linux/pipewire/SinkNode.h"

#include "machines/linux/pipewire/CardDevice.h"

#include <pipewire/pipewire.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>

#include <algorithm>

namespace linuxaudio
{
SinkNode::SinkNode (pw_loop& mainLoop, pw_registry& registry, std::uint32_t nodeId, std::string nodeSerial, Reports& reportsTo) :
    id (nodeId),
    serial (std::move (nodeSerial)),
    reports (reportsTo),
    loop (mainLoop),
    proxy ((pw_node*) pw_registry_bind (&registry, nodeId, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0)),
    patienceTimer (pw_loop_add_timer (&loop, onPatienceOver, this))
{
    // Without a proxy the object stays usable but empty: no events arrive and both writes are
    // refused.
    if (proxy == nullptr)
        return;

    static const auto events = []
    {
        pw_node_events e {};
        e.version = PW_VERSION_NODE_EVENTS;
        e.info = onInfo;
        e.param = onParam;
        return e;
    }();

    pw_node_add_listener (proxy, &listener, &events, this);

    std::uint32_t params[] = { SPA_PARAM_Props, SPA_PARAM_Format, SPA_PARAM_EnumFormat };
    pw_node_subscribe_params (proxy, params, (std::uint32_t) std::size (params));
}

SinkNode::~SinkNode()
{
    // The timer and the hook both carry a pointer to this object, so they go before its members
    // do. The timer is made even when the bind fails and is therefore destroyed ahead of the proxy
    // check.
    if (patienceTimer != nullptr)
        pw_loop_destroy_source (&loop, patienceTimer);

    if (proxy == nullptr)
        return;

    spa_hook_remove (&listener);
    pw_proxy_destroy ((pw_proxy*) proxy);
}

SinkNode::Write SinkNode::writeChannelVolume (std::size_t channel, float amplitude)
{
    const auto& shown = volume.current().channelVolumes;

    // Refusing while the volume is unknown keeps a write from sending a list made up without the
    // node's own amplitudes.
    if (proxy == nullptr || ! volume.isKnown() || channel >= shown.size())
        return Write::refused;

    if (shown[channel] == amplitude)
        return Write::unchanged;

    // The property holds all channels at once, so the list writeChannel gives back is sent whole,
    // not just the one amplitude. At 4 bytes each, 64 channels take 256 bytes of the buffer below.
    const auto amplitudes = volume.writeChannel (channel, amplitude, SoftwareVolume::Clock::now());
    awaitReport();
    std::uint8_t buffer[1024];
    auto builder = SPA_POD_BUILDER_INIT (buffer, sizeof (buffer));
    pw_node_set_param (proxy, SPA_PARAM_Props, 0, buildChannelVolumes (builder, *amplitudes));
    return Write::sent;
}

SinkNode::Write SinkNode::writeMute (bool muted)
{
    if (proxy == nullptr || ! volume.current().mute.has_value())
        return Write::refused;

    if (*volume.current().mute == muted)
        return Write::unchanged;

    volume.writeMute (muted, SoftwareVolume::Clock::now());
    awaitReport();
    std::uint8_t buffer[256];
    auto builder = SPA_POD_BUILDER_INIT (buffer, sizeof (buffer));
    pw_node_set_param (proxy, SPA_PARAM_Props, 0, buildMute (builder, muted));
    return Write::sent;
}

/** Wakes when the oldest written value runs out of patience, for as long as one waits. */
void SinkNode::awaitReport()
{
    const auto expiry = volume.nextExpiry();

    if (patienceTimer == nullptr || ! expiry.has_value())
        return;

    // At least one nanosecond, because a time of zero would disarm the timer instead of firing it,
    // and an expiry already past would give a negative one. A wait of 1.5 s is 1500000000 ns and
    // splits into 1 s and 500000000 ns.
    const auto wait = std::max (std::chrono::nanoseconds (1), std::chrono::duration_cast<std::chrono::nanoseconds> (*expiry - SoftwareVolume::Clock::now()));
    timespec value { (time_t) (wait.count() / 1000000000), (long) (wait.count() % 1000000000) };
    pw_loop_update_timer (&loop, patienceTimer, &value, nullptr, false);
}

void SinkNode::onPatienceOver (void* data, std::uint64_t)
{
    auto& node = *static_cast<SinkNode*> (data);
    // Giving up on a written value may change what is shown, which is reported like a change from
    // outside. The timer fires once per arming, so it is set again for the next value still
    // waiting.
    node.report (node.volume.expire (SoftwareVolume::Clock::now()));
    node.awaitReport();
}

void SinkNode::report (const VolumeChange& change)
{
    if (! change.isEmpty())
        reports.volumeChanged (id, change);
}

void SinkNode::onInfo (void* data, const pw_node_info* info)
{
    auto& node = *static_cast<SinkNode*> (data);

    if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0 && info->props != nullptr)
        node.takeProperties (*info->props);

    if ((info->change_mask & PW_NODE_CHANGE_MASK_STATE) != 0)
        node.takeState (info->state);
}

void SinkNode::onParam (void* data, int, std::uint32_t paramId, std::uint32_t index, std::uint32_t, const spa_pod* param)
{
    auto& node = *static_cast<SinkNode*> (data);

    if (param == nullptr)
        return;

    switch (paramId)
    {
        case SPA_PARAM_Props:
            node.takeVolume (readVolumeProps (*param));
            break;
        case SPA_PARAM_Format:
            node.showRate (readFormatRate (*param));
            break;
        case SPA_PARAM_EnumFormat:
            node.takeRateOffer (index, *param);
            break;
        default:
            break;
    }
}

/** The first report makes the volume known: the node is news then, not a change. */
void SinkNode::takeVolume (const VolumeProps& reported)
{
    // Has to be read before received(), which may turn an unknown volume into a known one.
    const auto wasKnown = volume.isKnown();
    const auto change = volume.received (reported);

    if (wasKnown)
        report (change);
    else if (volume.isKnown())
        reports.propertiesChanged (id);
}

void SinkNode::takeProperties (const spa_dict& dictionary)
{
    auto next = toProperties (dictionary);

    if (next == properties)
        return;

    properties = std::move (next);
    reports.propertiesChanged (id);
}

/** A suspended node has given up its format: it runs at whatever rate the graph has when it
    wakes. */
void SinkNode::takeState (pw_node_state state)
{
    // The states are ordered, so this takes in error and creating besides suspended; idle and
    // running keep the rate.
    if (state <= PW_NODE_STATE_SUSPENDED)
        showRate (std::nullopt);
}

/** Each change of the offers arrives as a new enumeration from its first index on. */
void SinkNode::takeRateOffer (std::uint32_t index, const spa_pod& format)
{
    // An index no higher than the last one starts a new list. Indices 0, 1, 2 build up three
    // offers; a following 0 drops them and begins again. A node with one offer sends 0 each time,
    // so its list is replaced, and an equal offer brings no report.
    auto offers = index <= lastOfferIndex ? std::vector<RateOffer>() : rateOffers;
    lastOfferIndex = index;

    if (auto offer = readOfferedRates (format))
        offers.push_back (std::move (*offer));

    const auto same = offers == rateOffers;
    rateOffers = std::move (offers);

    if (! same)
        reports.rateChanged (id);
}

void SinkNode::showRate (std::optional<int> rate)
{
    // A suspended node may repeat its state, and a format may come again with the same rate;
    // neither is news.
    if (rate == currentRate)
        return;

    currentRate = rate;
    reports.rateChanged (id);
}
} // namespace linuxaudio
