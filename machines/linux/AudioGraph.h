#pragma once

#include "machines/linux/AlsaCard.h"
#include "machines/linux/OutputVolume.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
/*  The desktop's sound server between the programs and the cards, where one runs: the rate the
    cards are driven at, a software volume for cards that have no volume of their own, and what the
    cards play, for the meters. The Linux machine works without one; given one, it takes these
    from it. Its calls may come from any of the machine's threads, and it never calls its Listener
    while holding a lock that these calls take.
*/
class AudioGraph
{
public:
    /** Told of changes that other programs make through the graph. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void graphRateChanged (const std::string& cardUid) = 0;

        /** A software volume's channel (the card's output, from 0) or mute changed. */
        virtual void graphVolumeChanged (const std::string& cardUid, std::uint32_t channel) = 0;
        virtual void graphMuteChanged (const std::string& cardUid) = 0;

        /** The graph's view of the card changed as a whole: it came up or went away, or the
            card's node appeared or vanished, so rates and volumes must be asked for again. */
        virtual void graphCardChanged (const std::string& cardUid) = 0;
    };

    virtual ~AudioGraph() = default;

    /** Set once by the machine before any other call; null stops the reports. */
    virtual void setListener (Listener* listener) = 0;

    /** The rate the card runs at in the graph; nothing when the graph does not drive it. */
    virtual std::optional<double> getRate (const AlsaCardIdentity& card) = 0;

    /** False when the graph refuses the rate or does not drive the card. */
    virtual bool setRate (const AlsaCardIdentity& card, double rate) = 0;

    /** The graph's own volume on the card's node, by the card's outputs (each the node channel
        that plays on it, up to the last output that has one), whatever volume the card has: it
        acts on every output after the card's mixer, and alone on an output the mixer has no
        control for. Null when the graph has no node for the card. */
    virtual std::shared_ptr<OutputVolume> getSoftwareVolume (const AlsaCardIdentity& card) = 0;

    /** What each of the card's output channels played over the meters' last 60 ms as a linear
        peak (1 is full scale), as the card receives it: after the graph's own volumes, before
        the card's hardware volume. Nothing when the graph does not know. Asked only while a
        program shows the meters, so the graph may listen only then. */
    virtual std::optional<std::vector<float>> getPeaks (const AlsaCardIdentity& card) = 0;
};
} // namespace platform
