#pragma once

#include "machines/linux/AudioGraph.h"
#include "machines/linux/MissingPieces.h"
#include "machines/linux/pipewire/PipeWireGraph.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform
{
/*  The desktop's audio graph as PipeWire runs it: a card's rate is the graph's rate, forced
    through PipeWire's settings; a card without a hardware volume gets its sink node's software
    volume (linear amplitudes, shown in dB); a card's peaks come from its sink's monitor, captured
    only while they are asked for, and are given per output of the card by the channel positions
    of the profile the sink plays. A card is paired with its sink node by the ALSA properties the
    node and its Device carry.

    The session is reached on a thread of the graph's own: at once when it is there, else as soon
    as it starts, and again after it ended (a restarted daemon comes back with new objects); the
    rate this program forced is forced again then. Until it is reached the graph answers nothing.

    Reports leave on the PipeWire graph's notification thread, holding only the lock that
    setListener takes: a listener must not call setListener from a report.
*/
class PipeWireAudioGraph final : public AudioGraph,
                                 private linuxaudio::PipeWireGraph::Listener
{
public:
    /** The graph of the user's PipeWire session, connecting in the background; a missing
        session is told once on stderr. */
    static std::unique_ptr<AudioGraph> connect();

    /** Stops connecting at once. */
    ~PipeWireAudioGraph() override;

    void setListener (AudioGraph::Listener* listener) override;
    std::optional<double> getRate (const AlsaCardIdentity& card) override;
    bool setRate (const AlsaCardIdentity& card, double rate) override;
    bool isAwaitingSinkOf (const AlsaCardIdentity& card) override;
    std::shared_ptr<OutputVolume> getSoftwareVolume (const AlsaCardIdentity& card) override;
    std::optional<std::vector<float>> getPeaks (const AlsaCardIdentity& card) override;

    /** Whether the session is reached now. */
    bool isConnected();

    /** The graph's own volume range for a software volume, as the simulated interface has it. */
    static constexpr OutputVolume::Range softwareRange { -96.0f, 0.0f };

    /** How long after a failed or lost connection the next try starts. */
    static constexpr std::chrono::milliseconds retryInterval { 500 };

    /** Where the node volumes reach the graph: cleared before a graph goes, so that a volume
        kept longer than its graph fails its calls instead of reaching a destroyed graph. */
    struct Link
    {
        std::mutex lock;
        linuxaudio::PipeWireGraph* graph = nullptr;
    };

private:
    using GraphPointer = std::shared_ptr<linuxaudio::PipeWireGraph>;

    PipeWireAudioGraph();

    void keepConnected();
    bool waitBeforeRetry();
    void install (GraphPointer connected);
    void dropGraph();
    GraphPointer currentGraph();

    std::optional<linuxaudio::NodeId> sinkOf (linuxaudio::PipeWireGraph& graph, const AlsaCardIdentity& card);
    std::vector<std::string> cardsOf (linuxaudio::PipeWireGraph* graph, std::optional<linuxaudio::NodeId> node);
    void forceAgain (linuxaudio::PipeWireGraph& graph);

    template <typename Report>
    void tell (std::optional<linuxaudio::NodeId> node, Report report);

    void sinkNodesChanged() override;
    void sampleRateChanged (linuxaudio::NodeId node) override;
    void softwareVolumeChanged (linuxaudio::NodeId node, const linuxaudio::VolumeChange& change) override;
    void connectionLost() override;

    MissingPieces missingPieces;

    std::mutex listenerLock;
    AudioGraph::Listener* listener = nullptr;

    std::mutex cardsLock;
    std::map<std::string, AlsaCardIdentity> cardsAskedFor;
    int rateForced = 0;         // the rate this program forced, 0 for none
    bool forcedOnGraph = false; // ... and whether the current graph has it

    const std::shared_ptr<Link> link = std::make_shared<Link>();

    std::mutex graphLock;
    std::condition_variable wake;
    bool stopping = false, lost = false;
    std::atomic<bool> cancelled { false };
    GraphPointer graph;
    std::thread connector; // last: runs as soon as it is made
};
} // namespace platform
