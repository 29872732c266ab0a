#include "machines/linux/PipeWireAudioGraph.h"

#include "machines/linux/AlsaSurroundRoute.h"
#include "machines/linux/NodeVolume.h"
#include "machines/linux/pipewire/ChannelLayout.h"
#include "machines/linux/pipewire/KernelStreamRates.h"
#include "platform/PelvanoOutputs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
constexpr auto withoutGraph = "sample rates cannot be changed, a card without a hardware volume has none, and the meters read silence";

/** Whether the session's socket is there, where PipeWire's clients look for it: a try without it
    would start and end a whole client context for nothing, twice a second. */
bool sessionSocketExists()
{
    const char* remote = std::getenv ("PIPEWIRE_REMOTE");
    const std::string name = remote != nullptr && *remote != '\0' ? remote : "pipewire-0";

    if (name.front() == '/')
        return ::access (name.c_str(), F_OK) == 0;

    for (const auto* variable : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR" })
        if (const char* folder = std::getenv (variable); folder != nullptr && *folder != '\0')
            return ::access ((std::string (folder) + "/" + name).c_str(), F_OK) == 0;

    return true; // PipeWire decides
}

/** The node channel that plays on each of the card's outputs. */
std::vector<std::optional<std::size_t>> outputChannelsOf (const linuxaudio::NodeProperties& node)
{
    return linuxaudio::nodeChannelOfEachOutput (node, pelvanoOutputChannels, surroundRouteOf (node));
}

/** Whether the card has the rate: a USB card by the kernel's list, any other by what the graph
    offers (checked by the graph itself). */
bool cardHasRate (const AlsaCardIdentity& card, int rate)
{
    const auto listed = card.index >= 0 ? linuxaudio::readKernelPlaybackRates (card.index) : std::nullopt;

    return ! listed.has_value() || std::any_of (listed->begin(), listed->end(), [rate] (const linuxaudio::RateOffer& offer)
                                                { return offer.accepts (rate); });
}
} // namespace

std::unique_ptr<AudioGraph> PipeWireAudioGraph::connect()
{
    return std::unique_ptr<AudioGraph> (new PipeWireAudioGraph());
}

PipeWireAudioGraph::PipeWireAudioGraph() :
    connector ([this]
               { keepConnected(); })
{
}

PipeWireAudioGraph::~PipeWireAudioGraph()
{
    {
        const std::lock_guard<std::mutex> guard (graphLock);
        stopping = true;
    }

    cancelled = true;
    wake.notify_all();
    connector.join();
}

//==============================================================================
void PipeWireAudioGraph::keepConnected()
{
    // A missing session is told once; one that ended tells so itself.
    auto toldMissing = false;

    for (auto first = true;; first = false)
    {
        if (! first && ! sessionSocketExists())
        {
            if (! waitBeforeRetry())
                break;

            continue;
        }

        auto connection = linuxaudio::PipeWireGraph::connect (*this, cancelled);

        if (connection.graph != nullptr)
            install (std::move (connection.graph));
        else if (! cancelled && ! std::exchange (toldMissing, true))
            missingPieces.report (connection.problem, withoutGraph);

        if (! waitBeforeRetry())
            break;
    }

    dropGraph();
}

/** While connected, until the session is lost; then a pause. False once stopping. */
bool PipeWireAudioGraph::waitBeforeRetry()
{
    std::unique_lock<std::mutex> guard (graphLock);
    wake.wait (guard, [this]
               { return stopping || graph == nullptr || lost; });

    if (stopping)
        return false;

    if (graph != nullptr)
    {
        guard.unlock();
        dropGraph();
        guard.lock();
    }

    return ! wake.wait_for (guard, retryInterval, [this]
                            { return stopping; });
}

void PipeWireAudioGraph::install (GraphPointer connected)
{
    {
        const std::lock_guard<std::mutex> guard (link->lock);
        link->graph = connected.get();
    }

    {
        const std::lock_guard<std::mutex> guard (graphLock);
        graph = std::move (connected);
        lost = false;
    }

    {
        const std::lock_guard<std::mutex> guard (cardsLock);
        forcedOnGraph = false;
    }

    // Everything the machine read without the graph may read otherwise now.
    sinkNodesChanged();
}

/** Only this thread destroys a graph: never one of its own threads, by waiting until the calls
    in flight have let go of it. */
void PipeWireAudioGraph::dropGraph()
{
    GraphPointer dropped;

    {
        const std::lock_guard<std::mutex> guard (link->lock);
        link->graph = nullptr;
    }

    {
        const std::lock_guard<std::mutex> guard (graphLock);
        dropped = std::exchange (graph, nullptr);
    }

    while (dropped != nullptr && dropped.use_count() > 1)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

PipeWireAudioGraph::GraphPointer PipeWireAudioGraph::currentGraph()
{
    const std::lock_guard<std::mutex> guard (graphLock);
    return graph;
}

bool PipeWireAudioGraph::isConnected()
{
    return currentGraph() != nullptr;
}

void PipeWireAudioGraph::setListener (AudioGraph::Listener* listenerToTell)
{
    const std::lock_guard<std::mutex> guard (listenerLock);
    listener = listenerToTell;
}

//==============================================================================
std::optional<linuxaudio::NodeId> PipeWireAudioGraph::sinkOf (linuxaudio::PipeWireGraph& connected, const AlsaCardIdentity& card)
{
    {
        const std::lock_guard<std::mutex> guard (cardsLock);
        cardsAskedFor[card.uid] = card;
    }

    return connected.findSinkOfCard (asAlsaCard (card));
}

std::optional<double> PipeWireAudioGraph::getRate (const AlsaCardIdentity& card)
{
    const auto connected = currentGraph();
    const auto sink = connected != nullptr ? sinkOf (*connected, card) : std::nullopt;
    const auto rate = sink.has_value() ? connected->getSampleRate (*sink) : std::nullopt;
    return rate.has_value() ? std::optional<double> (*rate) : std::nullopt;
}

bool PipeWireAudioGraph::setRate (const AlsaCardIdentity& card, double rate)
{
    const auto connected = currentGraph();
    const auto sink = connected != nullptr ? sinkOf (*connected, card) : std::nullopt;

    if (! sink.has_value() || rate != std::floor (rate) || ! cardHasRate (card, (int) rate))
        return false;

    if (! connected->setSampleRate (*sink, (int) rate))
        return false;

    const std::lock_guard<std::mutex> guard (cardsLock);
    rateForced = (int) rate == connected->getDefaultRate() ? 0 : (int) rate;
    forcedOnGraph = true;
    return true;
}

/** A restarted session has forgotten the rate this program forced: it is forced again once a
    card's sink is there. */
void PipeWireAudioGraph::forceAgain (linuxaudio::PipeWireGraph& connected)
{
    int rate = 0;
    std::vector<AlsaCardIdentity> cards;

    {
        const std::lock_guard<std::mutex> guard (cardsLock);

        if (forcedOnGraph || rateForced == 0)
            return;

        rate = rateForced;

        for (const auto& [uid, card] : cardsAskedFor)
            cards.push_back (card);
    }

    for (const auto& card : cards)
    {
        const auto sink = connected.findSinkOfCard (asAlsaCard (card));

        if (sink.has_value() && connected.setSampleRate (*sink, rate))
        {
            const std::lock_guard<std::mutex> guard (cardsLock);
            forcedOnGraph = true;
            return;
        }
    }
}

bool PipeWireAudioGraph::isAwaitingSinkOf (const AlsaCardIdentity& card)
{
    // While the connection to a session that is there is still being made (a command started at
    // login, a loaded machine), the sink is as much to come as when the session has none yet.
    const auto connected = currentGraph();
    return connected != nullptr ? ! sinkOf (*connected, card).has_value() : sessionSocketExists();
}

std::shared_ptr<OutputVolume> PipeWireAudioGraph::getSoftwareVolume (const AlsaCardIdentity& card)
{
    const auto connected = currentGraph();
    const auto sink = connected != nullptr ? sinkOf (*connected, card) : std::nullopt;
    const auto volumes = sink.has_value() ? connected->getChannelVolumes (*sink) : std::nullopt;

    if (! volumes.has_value())
        return nullptr;

    // As many outputs as the profile plays on, each by its node channel.
    auto channelOf = outputChannelsOf (connected->getProperties (*sink));

    while (! channelOf.empty() && ! channelOf.back().has_value())
        channelOf.pop_back();

    return std::make_shared<NodeVolume> (link, *sink, std::move (channelOf));
}

std::optional<std::vector<float>> PipeWireAudioGraph::getPeaks (const AlsaCardIdentity& card)
{
    const auto connected = currentGraph();
    const auto sink = connected != nullptr ? sinkOf (*connected, card) : std::nullopt;
    const auto peaks = sink.has_value() ? connected->getPeaks (*sink) : std::vector<float>();

    if (peaks.empty())
        return std::nullopt;

    // Silence stays silence through every gain: at rest, with the sink suspended, the sink's
    // properties and volumes are not read at each poll.
    if (std::all_of (peaks.begin(), peaks.end(), [] (float peak)
                     { return peak == 0.0f; }))
        return std::vector<float> (pelvanoOutputChannels, 0.0f);

    // A stock monitor hears the node before its own volume and mute: they are applied here.
    const auto properties = connected->getProperties (*sink);
    const auto volumes = connected->getChannelVolumes (*sink).value_or (std::vector<float>());
    const auto muted = connected->getMute (*sink).value_or (false);
    const auto channelOf = outputChannelsOf (properties);
    std::vector<float> outputs (pelvanoOutputChannels, 0.0f);

    for (std::size_t output = 0; output < outputs.size(); ++output)
    {
        const auto channel = channelOf[output];

        if (muted || ! channel.has_value() || *channel >= peaks.size())
            continue;

        outputs[output] = peaks[*channel] * (*channel < volumes.size() ? volumes[*channel] : 1.0f);
    }

    return outputs;
}

//==============================================================================
/** The cards asked for so far whose sink is this node (all of them for no node). */
std::vector<std::string> PipeWireAudioGraph::cardsOf (linuxaudio::PipeWireGraph* connected, std::optional<linuxaudio::NodeId> node)
{
    std::map<std::string, AlsaCardIdentity> cards;

    {
        const std::lock_guard<std::mutex> guard (cardsLock);
        cards = cardsAskedFor;
    }

    std::vector<std::string> uids;

    for (const auto& [uid, card] : cards)
        if (! node.has_value() || (connected != nullptr && connected->findSinkOfCard (asAlsaCard (card)) == node))
            uids.push_back (uid);

    return uids;
}

template <typename Report>
void PipeWireAudioGraph::tell (std::optional<linuxaudio::NodeId> node, Report report)
{
    const auto connected = currentGraph();
    const auto uids = cardsOf (connected.get(), node);
    const std::lock_guard<std::mutex> guard (listenerLock);

    if (listener != nullptr)
        for (const auto& uid : uids)
            report (*listener, uid);
}

void PipeWireAudioGraph::sinkNodesChanged()
{
    if (const auto connected = currentGraph())
        forceAgain (*connected);

    tell (std::nullopt, [] (AudioGraph::Listener& l, const std::string& uid)
          { l.graphCardChanged (uid); });
}

void PipeWireAudioGraph::sampleRateChanged (linuxaudio::NodeId node)
{
    tell (node, [] (AudioGraph::Listener& l, const std::string& uid)
          { l.graphRateChanged (uid); });
}

void PipeWireAudioGraph::softwareVolumeChanged (linuxaudio::NodeId node, const linuxaudio::VolumeChange& change)
{
    // The node tells its channels; the card's outputs are told.
    const auto connected = currentGraph();
    const auto channelOf = outputChannelsOf (connected != nullptr ? connected->getProperties (node) : linuxaudio::NodeProperties());
    std::vector<std::uint32_t> outputs;

    for (std::uint32_t output = 0; output < channelOf.size(); ++output)
        if (channelOf[output].has_value() && std::count (change.channels.begin(), change.channels.end(), (std::uint32_t) *channelOf[output]) > 0)
            outputs.push_back (output);

    tell (node, [&change, &outputs] (AudioGraph::Listener& l, const std::string& uid)
          {
        for (const auto output : outputs)
            l.graphVolumeChanged (uid, output);

        if (change.mute)
            l.graphMuteChanged (uid); });
}

void PipeWireAudioGraph::connectionLost()
{
    missingPieces.report ("the PipeWire session ended", withoutGraph);

    {
        const std::lock_guard<std::mutex> guard (graphLock);
        lost = true;
    }

    wake.notify_all();
    tell (std::nullopt, [] (AudioGraph::Listener& l, const std::string& uid)
          { l.graphCardChanged (uid); });
}
} // namespace platform
