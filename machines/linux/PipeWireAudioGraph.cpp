#include "machines/linux/PipeWireAudioGraph.h"

#include "machines/linux/NodeVolume.h"

#include <cmath>

namespace platform
{
namespace
{
constexpr auto withoutGraph = "sample rates cannot be changed, a card without a hardware volume has none, and the meters read silence";

linuxaudio::AlsaCard asAlsaCard (const AlsaCardIdentity& card)
{
    return { card.index >= 0 ? std::optional<int> (card.index) : std::nullopt, card.controlName, card.name };
}
} // namespace

std::unique_ptr<AudioGraph> PipeWireAudioGraph::connect()
{
    std::unique_ptr<PipeWireAudioGraph> audioGraph (new PipeWireAudioGraph());
    auto connection = linuxaudio::PipeWireGraph::connect (*audioGraph);

    if (connection.graph == nullptr)
    {
        audioGraph->missingPieces.report (connection.problem, withoutGraph);
        return nullptr;
    }

    audioGraph->graph = std::move (connection.graph);
    audioGraph->link->graph = audioGraph->graph.get();
    return audioGraph;
}

PipeWireAudioGraph::~PipeWireAudioGraph()
{
    const std::lock_guard<std::mutex> guard (link->lock);
    link->graph = nullptr;
}

void PipeWireAudioGraph::setListener (AudioGraph::Listener* listenerToTell)
{
    const std::lock_guard<std::mutex> guard (listenerLock);
    listener = listenerToTell;
}

std::optional<linuxaudio::NodeId> PipeWireAudioGraph::sinkOf (const AlsaCardIdentity& card)
{
    {
        const std::lock_guard<std::mutex> guard (cardsLock);
        cardsAskedFor[card.uid] = card;
    }

    return graph->findSinkOfCard (asAlsaCard (card));
}

std::optional<double> PipeWireAudioGraph::getRate (const AlsaCardIdentity& card)
{
    const auto sink = sinkOf (card);
    const auto rate = sink.has_value() ? graph->getSampleRate (*sink) : std::nullopt;
    return rate.has_value() ? std::optional<double> (*rate) : std::nullopt;
}

bool PipeWireAudioGraph::setRate (const AlsaCardIdentity& card, double rate)
{
    const auto sink = sinkOf (card);
    return sink.has_value() && rate == std::floor (rate) && graph->setSampleRate (*sink, (int) rate);
}

std::shared_ptr<OutputVolume> PipeWireAudioGraph::getSoftwareVolume (const AlsaCardIdentity& card)
{
    const auto sink = sinkOf (card);
    const auto volumes = sink.has_value() ? graph->getChannelVolumes (*sink) : std::nullopt;

    if (! volumes.has_value())
        return nullptr;

    return std::make_shared<NodeVolume> (link, *sink, (std::uint32_t) volumes->size());
}

std::optional<std::vector<float>> PipeWireAudioGraph::getPeaks (const AlsaCardIdentity& card)
{
    const auto sink = sinkOf (card);
    auto peaks = sink.has_value() ? graph->getPeaks (*sink) : std::vector<float>();
    return peaks.empty() ? std::nullopt : std::optional<std::vector<float>> (std::move (peaks));
}

//==============================================================================
/** The cards asked for so far whose sink is this node (all of them for no node). */
std::vector<std::string> PipeWireAudioGraph::cardsOf (std::optional<linuxaudio::NodeId> node)
{
    std::map<std::string, AlsaCardIdentity> cards;

    {
        const std::lock_guard<std::mutex> guard (cardsLock);
        cards = cardsAskedFor;
    }

    std::vector<std::string> uids;

    for (const auto& [uid, card] : cards)
        if (! node.has_value() || graph->findSinkOfCard (asAlsaCard (card)) == node)
            uids.push_back (uid);

    return uids;
}

template <typename Report>
void PipeWireAudioGraph::tell (std::optional<linuxaudio::NodeId> node, Report report)
{
    const auto uids = cardsOf (node);
    const std::lock_guard<std::mutex> guard (listenerLock);

    if (listener != nullptr)
        for (const auto& uid : uids)
            report (*listener, uid);
}

void PipeWireAudioGraph::sinkNodesChanged()
{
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
    tell (node, [&change] (AudioGraph::Listener& l, const std::string& uid)
          {
        for (const auto channel : change.channels)
            l.graphVolumeChanged (uid, channel);

        if (change.mute)
            l.graphMuteChanged (uid); });
}

void PipeWireAudioGraph::connectionLost()
{
    missingPieces.report ("the PipeWire session ended", withoutGraph);
    tell (std::nullopt, [] (AudioGraph::Listener& l, const std::string& uid)
          { l.graphCardChanged (uid); });
}
} // namespace platform
