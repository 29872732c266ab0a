#pragma once

#include "machines/linux/AudioGraph.h"
#include "machines/linux/MissingPieces.h"
#include "machines/linux/pipewire/PipeWireGraph.h"

#include <map>
#include <mutex>

namespace platform
{
/*  The desktop's audio graph as PipeWire runs it: a card's rate is the graph's rate, forced
    through PipeWire's settings; a card without a hardware volume gets its sink node's software
    volume (linear amplitudes, shown in dB); a card's peaks come from its sink's monitor, captured
    only while they are asked for. A card is paired with its sink node by the ALSA properties the
    node carries.

    Reports leave on the PipeWire graph's notification thread, holding only the lock that
    setListener takes: a listener must not call setListener from a report.
*/
class PipeWireAudioGraph final : public AudioGraph,
                                 private linuxaudio::PipeWireGraph::Listener
{
public:
    /** The graph of the user's PipeWire session; without one, null after one line on stderr. */
    static std::unique_ptr<AudioGraph> connect();

    ~PipeWireAudioGraph() override;

    void setListener (AudioGraph::Listener* listener) override;
    std::optional<double> getRate (const AlsaCardIdentity& card) override;
    bool setRate (const AlsaCardIdentity& card, double rate) override;
    std::shared_ptr<OutputVolume> getSoftwareVolume (const AlsaCardIdentity& card) override;
    std::optional<std::vector<float>> getPeaks (const AlsaCardIdentity& card) override;

    /** The graph's own volume range for a software volume, as the simulated interface has it. */
    static constexpr OutputVolume::Range softwareRange { -96.0f, 0.0f };

    /** Where the node volumes reach the graph: cleared before the graph goes, so that a volume
        kept longer than the graph fails its calls instead of reaching a destroyed graph. */
    struct Link
    {
        std::mutex lock;
        linuxaudio::PipeWireGraph* graph = nullptr;
    };

private:
    PipeWireAudioGraph() = default;

    std::optional<linuxaudio::NodeId> sinkOf (const AlsaCardIdentity& card);
    std::vector<std::string> cardsOf (std::optional<linuxaudio::NodeId> node);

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

    const std::shared_ptr<Link> link = std::make_shared<Link>();
    std::unique_ptr<linuxaudio::PipeWireGraph> graph; // last: goes first, with its reports
};
} // namespace platform
