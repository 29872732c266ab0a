#pragma once

#include "machines/linux/pipewire/CardMatch.h"
#include "machines/linux/pipewire/SoftwareVolume.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linuxaudio
{
using NodeId = std::uint32_t;

/** The user's PipeWire session as the Linux machine needs it: the sink nodes of ALSA cards, the
    rate the audio graph runs at, a sink's software volume, and the peaks of what a sink plays.

    Every call may come from any thread, the listener's included; none of them waits for
    PipeWire except connect(). Reads answer from what PipeWire last reported; writes go out at
    once and are shown from then on, and PipeWire's reports of them arrive later. The listener
    is called on a thread of the graph's own, one call at a time, holding no lock of PipeWire's
    or of the graph's, and never after the graph is destroyed. Once the daemon is gone, every
    write fails and the listener hears of it once.
*/
class PipeWireGraph final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A sink node appeared, went, told its properties or its software volume for the first
            time: card lookups and volumes may answer otherwise. */
        virtual void sinkNodesChanged() = 0;

        /** The node's rate or the rates it may take changed (for every sink node when the graph's
            clock settings changed). */
        virtual void sampleRateChanged (NodeId node) = 0;

        /** Another program changed the node's channel volumes or mute (the graph's own writes are
            not reported: their callers know). */
        virtual void softwareVolumeChanged (NodeId node, const VolumeChange& change) = 0;

        /** The connection to the daemon broke (it ended or was killed). */
        virtual void connectionLost() = 0;
    };

    /** A connection, or why there is none ("no PipeWire session: ..."). */
    struct Connection
    {
        std::unique_ptr<PipeWireGraph> graph;
        std::string problem;
    };

    /** Connects to the user's PipeWire session and waits (a few seconds at most, a tenth of a
        second once cancelled) until the nodes and settings that are there have been reported. */
    static Connection connect (Listener& listener, const std::atomic<bool>& cancelled);

    ~PipeWireGraph();

    //==============================================================================
    /** The sink node that plays on this card. */
    std::optional<NodeId> findSinkOfCard (const AlsaCard& card) const;

    //==============================================================================
    /** The node's rate: its current format's, else the graph's (forced, else default) while the
        node is not running. */
    std::optional<int> getSampleRate (NodeId node) const;

    /** The node's properties as it last told them; none for a node the graph does not have. */
    NodeProperties getProperties (NodeId node) const;

    /** The desktop's own rate (the settings' clock.rate), 0 while unknown. */
    int getDefaultRate() const;

    /** Forces the whole graph to this rate (the settings metadata's clock.force-rate), whatever
        rates the graph's settings allow, as PipeWire does; the desktop's own rate gives the
        setting back (0). Refused for a rate the node cannot take. */
    bool setSampleRate (NodeId node, int rate);

    //==============================================================================
    /** The node's channel volumes as linear amplitudes, one per channel. */
    std::optional<std::vector<float>> getChannelVolumes (NodeId node) const;
    std::optional<bool> getMute (NodeId node) const;

    /** False when the node has no such channel or no mute; a value it holds already is not
        written again. */
    bool setChannelVolume (NodeId node, std::size_t channel, float amplitude);
    bool setMute (NodeId node, bool muted);

    //==============================================================================
    /** Each of the node's channels' peak (linear, absolute) over the last 60 ms of what the sink
        plays, in the node's channel order, as its monitor carries it: on stock settings before
        the node's own volume and mute, and before any hardware volume. The first ask starts capturing the sink, so it answers nothing until
        the first block came in; capturing stops once nobody asked for a second. */
    std::vector<float> getPeaks (NodeId node);

    /** Whether the sink is being captured for its peaks. */
    bool isMetering (NodeId node) const;

private:
    struct Session;

    explicit PipeWireGraph (std::unique_ptr<Session>);

    std::unique_ptr<Session> session;
};
} // namespace linuxaudio
