#pragma once

#include "machines/linux/pipewire/CardMatch.h"
#include "machines/linux/pipewire/PodValues.h"
#include "machines/linux/pipewire/SoftwareVolume.h"

#include <pipewire/node.h>

#include <string>

namespace linuxaudio
{
/** One sink node of the graph, bound for its properties and for the parameters the machine needs:
    Props (software volume), Format (the rate it runs at) and EnumFormat (the rates it takes).
    Lives on the PipeWire loop: every call, and every report, is made with the loop locked. */
class SinkNode final
{
public:
    class Reports
    {
    public:
        virtual ~Reports() = default;

        virtual void propertiesChanged (std::uint32_t node) = 0;
        virtual void rateChanged (std::uint32_t node) = 0;
        virtual void volumeChanged (std::uint32_t node, const VolumeChange& change) = 0;
    };

    SinkNode (pw_loop& loop, pw_registry& registry, std::uint32_t id, std::string serial, Reports& reports);
    ~SinkNode();

    std::uint32_t getId() const { return id; }
    const std::string& getSerial() const { return serial; }
    const NodeProperties& getProperties() const { return properties; }

    /** The rate of the format the node runs with; nothing while it is suspended. */
    std::optional<int> getCurrentRate() const { return currentRate; }
    const std::vector<RateOffer>& getRateOffers() const { return rateOffers; }

    const SoftwareVolume& getVolume() const { return volume; }

    enum class Write
    {
        refused,
        unchanged,
        sent
    };

    /** Sends the node a Props write, refused when it has no such channel (or no mute). What it
        changes is shown at once and not reported: the caller knows. */
    Write writeChannelVolume (std::size_t channel, float amplitude);
    Write writeMute (bool muted);

private:
    static void onInfo (void* data, const pw_node_info* info);
    static void onParam (void* data, int seq, std::uint32_t paramId, std::uint32_t index, std::uint32_t next, const spa_pod* param);
    static void onPatienceOver (void* data, std::uint64_t expirations);

    void takeProperties (const spa_dict& dictionary);
    void takeVolume (const VolumeProps& reported);
    void takeState (pw_node_state state);
    void takeRateOffer (std::uint32_t index, const spa_pod& format);
    void showRate (std::optional<int> rate);
    void report (const VolumeChange& change);
    void awaitReport();

    const std::uint32_t id;
    const std::string serial;
    Reports& reports;
    pw_loop& loop;
    pw_node* proxy = nullptr;
    spa_source* patienceTimer = nullptr;
    spa_hook listener {};

    NodeProperties properties;
    std::optional<int> currentRate;
    std::vector<RateOffer> rateOffers;
    std::uint32_t lastOfferIndex = 0;
    SoftwareVolume volume;
};
} // namespace linuxaudio
