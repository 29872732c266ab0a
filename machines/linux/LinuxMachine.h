#pragma once

#include "machines/linux/AudioGraph.h"
#include "machines/linux/CardMixer.h"
#include "machines/linux/CardVolume.h"
#include "machines/linux/LogindSleep.h"
#include "machines/linux/MixerWatch.h"
#include "machines/linux/UsbBus.h"
#include "platform/ForwardedAllowances.h"
#include "platform/Machine.h"
#include "platform/ObservedMachine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>

namespace platform
{
/*  The machine of a Linux computer: its ALSA cards as the audio devices, its USB bus as udev
    sees it, and sleep and wake as logind announces them. A card's volume is its mixer's playback
    volume in dB, read and written per channel, and its mute the playback switch; changes other
    programs make come from the mixers' events. The desktop's audio graph, where one is given,
    adds the rate, software volumes and the meters; without it the rate is the one ALSA reports
    for a running stream and cannot be set, and the meters read silence.

    With udev's events the cards are first listed on the USB bus's thread, and the USB devices
    there at the start are reported as arrivals after that listing, so that nothing waits for it
    on the maker's thread; a read of the device list made before it has ended waits for it.

    A piece that is missing (udev, the sound devices, the system bus) leaves the rest working
    and is told once on stderr. Observers are called on the machine's threads (or the caller's,
    for a change the caller made), never while the machine holds a lock other than its list of
    observers.
*/
class LinuxMachine final : public ObservedMachine,
                           private UsbBus::Listener,
                           private LogindSleep::Listener,
                           private AudioGraph::Listener
{
public:
    using GraphConnection = std::function<std::unique_ptr<AudioGraph>()>;

    /** A machine with this graph, or none. */
    explicit LinuxMachine (std::unique_ptr<AudioGraph> graphToUse = nullptr);

    /** A machine that connects to its graph on a thread of its own, so that nothing waits for the
        graph at start; until the graph is there (and when there is none) it answers as without
        one, and once it is, every card's rate, volumes and mute count as changed. */
    explicit LinuxMachine (GraphConnection connectGraph);

    ~LinuxMachine() override;

    Status getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value) override;
    Status setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
    Status watchAudioObject (ObjectId object) override;
    Status getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels) override;
    std::vector<UsbDevice> getUsbDevices() override;
    PowerClient registerPowerClient() override;
    void deregisterPowerClient (PowerClient client) override;
    void allowPowerChange (PowerClient client, std::intptr_t requestId) override;
    void pause (unsigned int seconds) override;

private:
    /** Set up before it is listed; afterwards only its streams change, under `lock`. */
    struct Card
    {
        ObjectId id = 0;
        AlsaCard alsa;
        bool streamsRead = false;
        std::shared_ptr<CardMixer> mixer;
    };

    using CardPointer = std::shared_ptr<Card>;

    void usbDeviceArrived (const UsbDevice& device) override;
    void usbDeviceLeft (const UsbDevice& device) override;
    void soundCardsChanged() override;
    void listSoundCards() override;
    void sleepComing (std::intptr_t requestId) override;
    void wokeUp() override;
    void graphRateChanged (const std::string& cardUid) override;
    void graphVolumeChanged (const std::string& cardUid, std::uint32_t channel) override;
    void graphMuteChanged (const std::string& cardUid) override;
    void graphCardChanged (const std::string& cardUid) override;

    void refreshCards();
    void waitForFirstListing();

    /** The interface's cards among the listed ones, for the look at the computer. */
    std::vector<AlsaCard> listInterfaceCards();

    /** Brings the list of cards up to date; true when a list read before has changed. */
    bool updateCards();
    std::vector<CardPointer> addCards (const std::vector<AlsaCard>& found);
    std::vector<CardPointer> listedCards();
    CardPointer findCard (ObjectId object);
    std::optional<ObjectId> findIdOf (const std::string& uid);
    AlsaCard readStreamsOf (Card& card);
    /** What the card's outputs get, and its mute; null when the card has neither a mixer nor a
        node in the graph. */
    std::shared_ptr<OutputVolume> volumeOf (const Card& card);
    std::optional<double> rateOf (const AlsaCard& card);
    std::shared_ptr<AudioGraph> currentGraph();
    void useGraph (std::unique_ptr<AudioGraph> graphToUse);

    Status readCard (Card& card, const PropertyAddress& address, PropertyValue& value);
    Status readVolume (const Card& card, const PropertyAddress& address, PropertyValue& value);
    Status writeCard (Card& card, const PropertyAddress& address, const PropertyValue& value);
    Status writeRate (const Card& card, double rate);
    Status writeVolume (Card& card, std::uint32_t element, float decibels);
    Status writeMute (Card& card, bool muted);

    /** A volume write's status; a write that changed something is told to the observers. */
    Status reportWrite (const Card& card, OutputVolume::Write outcome, const std::vector<PropertyAddress>& changed);

    void mixerChanged (const std::string& uid, const CardMixer::Changes& changes);
    void notifyChange (ObjectId object, std::vector<PropertyAddress> addresses);
    void notifyDeviceList();

    /** First: the threads of the members after it call ALSA from the start. */
    struct AlsaMessagesIgnored
    {
        AlsaMessagesIgnored();
    } alsaMessagesIgnored;

    MissingPieces missingPieces;

    std::mutex refreshLock; // one refresh of the cards at a time
    std::mutex lock;
    std::map<std::string, ObjectId> idsByUid; // kept for the run, so a card that comes back keeps its id
    std::vector<CardPointer> cards;
    ObjectId nextObjectId = 64;
    std::mutex listingLock;
    std::condition_variable firstListingEnded;
    bool listed = false;                  // the cards were listed before; under listingLock
    std::atomic<bool> quitting { false }; // a listing under way stops at the next card

    std::mutex graphLock;
    std::shared_ptr<AudioGraph> graph;
    std::thread graphConnector;
    MixerWatch mixerWatch;

    // The process holds one lock against sleep for all of its power clients.
    ForwardedAllowances allowances { [this] (std::intptr_t requestId)
                                     { sleepWatch.allow (requestId); } };
    LogindSleep sleepWatch;
    UsbBus usbBus; // last: its thread may report as soon as it is made
};
} // namespace platform
