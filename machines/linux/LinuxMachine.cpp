/*
 * Answers Core Audio style property reads and writes on Linux by combining ALSA's cards with an
 * optional audio graph, and passes USB, sleep and wake events on to observers. A request on the
 * system object concerns the machine and its card list; another id is looked up as a card and goes
 * to readCard or writeCard. The list changes in updateCards, which compares a fresh ALSA listing
 * with the cards held. One mutex guards the cards and another the graph, and observers are told
 * with neither held. Mixer and graph events carry a card's uid, which is turned into its object id
 * first.
 */
#include "machines/linux/LinuxMachine.h"

#include "machines/linux/AlsaCardList.h"
#include "machines/linux/AlsaStreams.h"
#include "machines/linux/ComputerCheck.h"
#include "platform/CoreAudio.h"
#include "platform/MachineValues.h"
#include "platform/PelvanoOutputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform
{
namespace
{
// Mute is one switch for the whole card, so it is also answered in the global scope; volumes are
// answered in an output scope alone.
bool isMuteScope (std::uint32_t scope)
{
    return isOutputScope (scope) || scope == kAudioObjectPropertyScopeGlobal;
}

// Linear in decibels, not in amplitude: with a range of -60 to 0 dB, -15 dB gives 45 / 60 = 0.75.
float toScalar (const OutputVolume::Range& range, float decibels)
{
    return (decibels - range.minimumDb) / (range.maximumDb - range.minimumDb);
}

float toDecibels (const OutputVolume::Range& range, float scalar)
{
    return range.minimumDb + std::clamp (scalar, 0.0f, 1.0f) * (range.maximumDb - range.minimumDb);
}

std::uint32_t sumOf (const std::vector<std::uint32_t>& channelsPerStream)
{
    // Added up in 64 bits and capped at the end, so that huge counts stay at the 32-bit maximum
    // and do not wrap round to a small number.
    std::uint64_t sum = 0;

    for (const auto channels : channelsPerStream)
        sum += channels;

    return (std::uint32_t) std::min<std::uint64_t> (sum, UINT32_MAX);
}

PropertyAddress volumeScalarAt (std::uint32_t element)
{
    return { kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, element };
}

PropertyAddress volumeDecibelsAt (std::uint32_t element)
{
    return { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, element };
}

// The addresses that notices carry. Mute is announced in the output scope alone, though it can be
// read and written in the global scope too.
const PropertyAddress muteAddress { kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain };
const PropertyAddress rateAddress { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain };
const PropertyAddress deviceListAddress { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain };

/** ALSA's own messages go nowhere: its failures come back as error codes, and the machine tells
    what matters in lines of its own. */
void ignoreAlsaMessage (const char*, int, const char*, int, const char*, ...)
{
}
} // namespace

LinuxMachine::AlsaMessagesIgnored::AlsaMessagesIgnored()
{
    // alsa-lib keeps one error handler for the whole process, so this silences it for other users
    // of the library in the process as well.
    snd_lib_error_set_handler (ignoreAlsaMessage);
}

LinuxMachine::LinuxMachine (std::unique_ptr<AudioGraph> graphToUse) :
    sleepWatch (*this, missingPieces),
    usbBus (*this, missingPieces)
{
    // A null graph is allowed: the machine then works from ALSA alone, and rates cannot be set.
    useGraph (std::move (graphToUse));
}

LinuxMachine::LinuxMachine (GraphConnection connectGraph) :
    LinuxMachine()
{
    // Connecting runs on a thread of its own, so the constructor returns without waiting for it.
    // The delegated constructor has finished by now, so the thread finds the members built. Until
    // the graph is there, currentGraph gives null and callers fall back to ALSA.
    graphConnector = std::thread ([this, connectGraph]
                                  { useGraph (connectGraph()); });
}

LinuxMachine::~LinuxMachine()
{
    // Set before the join: addCards and listSoundCards look at it between cards and stop early.
    quitting = true;

    // Joined before the graph is read below, since the thread may still be putting one in place. A
    // std::thread destroyed while joinable would also end the program.
    if (graphConnector.joinable())
        graphConnector.join();

    // The graph is shared and may outlive this object in another holder's hands, so it must lose
    // its pointer to this listener.
    if (const auto used = currentGraph())
        used->setListener (nullptr);
}

void LinuxMachine::useGraph (std::unique_ptr<AudioGraph> graphToUse)
{
    if (graphToUse == nullptr)
        return;

    // The listener is set before the graph is published, so whoever gets it from currentGraph has
    // a graph that already reports here.
    graphToUse->setListener (this);

    {
        const std::lock_guard<std::mutex> guard (graphLock);
        graph = std::move (graphToUse);
    }

    // The uids are copied out under the lock and used after it is released: graphCardChanged takes
    // the same mutex through findIdOf, and locking it twice on one thread would deadlock.
    std::vector<std::string> uids;

    {
        const std::lock_guard<std::mutex> guard (lock);

        for (const auto& card : cards)
            uids.push_back (card->alsa.identity.uid);
    }

    // What was read before the graph came may differ now, because rate and volume can come from
    // the graph. Each listed card is therefore announced as changed.
    for (const auto& uid : uids)
        graphCardChanged (uid);
}

std::vector<AlsaCard> LinuxMachine::listInterfaceCards()
{
    // The interface's card is named after the USB product, as the kernel's USB-audio driver names it.
    std::vector<AlsaCard> found;
    // Copies are returned, so the caller can go through them without the lock.
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& card : cards)
        if (card->alsa.identity.name == "Pelvano")
            found.push_back (card->alsa);

    return found;
}

// Hands out a shared pointer, so a caller can go on using the graph after the lock is released.
// Callers keep it in a local and test it for null, as a graph may not have been connected.
std::shared_ptr<AudioGraph> LinuxMachine::currentGraph()
{
    const std::lock_guard<std::mutex> guard (graphLock);
    return graph;
}

//==============================================================================
void LinuxMachine::notifyChange (ObjectId object, std::vector<PropertyAddress> addresses)
{
    notify ([object, &addresses] (Observer& observer)
            { observer.audioPropertiesChanged (object, addresses); });
}

void LinuxMachine::notifyDeviceList()
{
    notifyChange (kAudioObjectSystemObject, { deviceListAddress });
}

//==============================================================================
void LinuxMachine::refreshCards()
{
    // Observers may read the list again from inside the call: it goes out after the update.
    if (updateCards())
        notifyDeviceList();
}

// Brings the card list in line with ALSA's and returns whether observers need a notice. Cards are
// matched by uid: with A and B held and B and C found, A is dropped, B keeps its Card object and
// its id, C is added, and the result is true unless this was the first listing.
bool LinuxMachine::updateCards()
{
    // Held for the whole update, so two updates cannot both add the same new card. The cards' own
    // lock is taken only for short stretches inside it, which leaves readers free while ALSA is
    // asked and mixers are opened.
    const std::lock_guard<std::mutex> refreshing (refreshLock);
    const auto found = findAlsaCards (missingPieces);
    const auto placeOf = [&found] (const CardPointer& card)
    {
        return std::find_if (found.begin(), found.end(), [&card] (const AlsaCard& alsa)
                             { return alsa.identity.uid == card->alsa.identity.uid; });
    };

    auto changed = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto before = cards.size();
        // Only the list lets go of the card here: a request that already holds its pointer can
        // finish with it.
        cards.erase (std::remove_if (cards.begin(), cards.end(), [&] (const CardPointer& card)
                                     { return placeOf (card) == found.end(); }),
                     cards.end());
        changed = cards.size() != before;
    }

    // Called without the cards' lock, which addCards takes itself for each card.
    const auto added = addCards (found);
    changed = changed || ! added.empty();

    // Gathered under the lock and handed over after it, so the watch is never called with the
    // cards locked.
    std::vector<std::shared_ptr<CardMixer>> mixers;

    {
        const std::lock_guard<std::mutex> guard (lock);
        cards.insert (cards.end(), added.begin(), added.end());

        // The devices are listed in the order ALSA lists its cards.
        std::stable_sort (cards.begin(), cards.end(), [&] (const CardPointer& a, const CardPointer& b)
                          { return placeOf (a) < placeOf (b); });

        for (const auto& card : cards)
            if (card->mixer != nullptr)
                mixers.push_back (card->mixer);
    }

    // The first listing tells its reader everything: there is no list before it to change.
    bool firstListing = false;

    {
        // The flag has a mutex of its own, which waitForFirstListing sleeps on. Exchange returns
        // the old value, so exactly one update sees false and counts as the first.
        const std::lock_guard<std::mutex> guard (listingLock);
        firstListing = ! std::exchange (listed, true);
    }

    if (firstListing)
        firstListingEnded.notify_all();

    if (! changed)
        return false;

    // The watch gets the mixers of the whole new list, not just the added ones. An unchanged list
    // returns above and leaves the watch as it is.
    mixerWatch.watch (std::move (mixers));
    return ! firstListing;
}

// Opens the cards in the fresh listing that are not held yet and returns them; updateCards puts
// them in the list. Until then no lookup by id or uid finds them.
std::vector<LinuxMachine::CardPointer> LinuxMachine::addCards (const std::vector<AlsaCard>& found)
{
    std::vector<CardPointer> added;

    for (const auto& alsa : found)
    {
        if (quitting)
            break;

        {
            // Locked for the lookup alone: the mixer is opened below with the cards free.
            const std::lock_guard<std::mutex> guard (lock);

            if (std::any_of (cards.begin(), cards.end(), [&alsa] (const CardPointer& card)
                             { return card->alsa.identity.uid == alsa.identity.uid; }))
                continue;
        }

        auto card = std::make_shared<Card>();
        card->alsa = alsa;
        const auto uid = alsa.identity.uid;
        // The callback holds the uid and not the card. The card owns its mixer, so a card pointer
        // kept in the mixer's callback would be a cycle that keeps both alive. A mixer that did
        // not open leaves null here, which the readers of this field test for.
        card->mixer = CardMixer::open (alsa.identity.controlName, [this, uid] (const CardMixer::Changes& changes)
                                       { mixerChanged (uid, changes); });

        const std::lock_guard<std::mutex> guard (lock);
        const auto known = idsByUid.find (uid);
        // Ids are remembered by uid after a card goes, so a card that had id 7 and is plugged in
        // again gets 7 again, and an id is not handed to a second uid.
        card->id = known != idsByUid.end() ? known->second : (idsByUid[uid] = nextObjectId++);
        added.push_back (card);
    }

    return added;
}

void LinuxMachine::waitForFirstListing()
{
    std::unique_lock<std::mutex> guard (listingLock);
    // The predicate is tested before sleeping, so a call made after the first listing returns at
    // once, and a spurious wake-up goes back to waiting.
    firstListingEnded.wait (guard, [this]
                            { return listed; });
}

std::vector<LinuxMachine::CardPointer> LinuxMachine::listedCards()
{
    const std::lock_guard<std::mutex> guard (lock);
    // A copy of the pointers: the caller can walk it unlocked while the list changes, and the
    // cards in it stay alive.
    return cards;
}

// Gives null for an id that is not listed, which callers report as a bad object. The shared
// pointer keeps the card alive for the rest of the request even if it is unplugged meanwhile.
LinuxMachine::CardPointer LinuxMachine::findCard (ObjectId object)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find_if (cards.begin(), cards.end(), [object] (const CardPointer& card)
                                     { return card->id == object; });
    return found != cards.end() ? *found : nullptr;
}

std::optional<ObjectId> LinuxMachine::findIdOf (const std::string& uid)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& card : cards)
        if (card->alsa.identity.uid == uid)
            return card->id;

    return std::nullopt;
}

// Reads the card's PCM streams on first need and keeps them in the card. It works on a copy and
// returns one, so callers can use the result without the lock. Two threads asking at once may both
// open the devices; each then stores what it found.
AlsaCard LinuxMachine::readStreamsOf (Card& card)
{
    AlsaCard alsa;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (card.streamsRead)
            return card.alsa;

        alsa = card.alsa;
    }

    // Opening the PCM devices takes a while: the cards stay free meanwhile.
    readAlsaStreams (alsa);

    // Only the streams change: the card's identity is read without the lock.
    const std::lock_guard<std::mutex> guard (lock);
    // Stored field by field: assigning the whole copy would also rewrite the identity, which other
    // threads read unlocked.
    card.alsa.inputStreams = alsa.inputStreams;
    card.alsa.outputStreams = alsa.outputStreams;
    card.alsa.captureDevices = alsa.captureDevices;
    card.alsa.playbackDevices = alsa.playbackDevices;

    // A card listed before its PCM devices are there is read again when asked.
    card.streamsRead = ! alsa.inputStreams.empty() || ! alsa.outputStreams.empty();
    return alsa;
}

// Joins the card's own mixer and the graph's software volume into one volume; either can be
// missing, and null means there is neither. It is built anew on each call, so a graph connected
// later is taken into account from the next request on.
std::shared_ptr<OutputVolume> LinuxMachine::volumeOf (const Card& card)
{
    const auto used = currentGraph();
    auto node = used != nullptr ? used->getSoftwareVolume (card.alsa.identity) : nullptr;

    if (card.mixer == nullptr && node == nullptr)
        return nullptr;

    return std::make_shared<CardVolume> (card.mixer, std::move (node));
}

// The graph's rate comes first; without a graph, or when it knows no rate for this card, the rate
// of a running stream is read from ALSA. Empty when neither gives one.
std::optional<double> LinuxMachine::rateOf (const AlsaCard& card)
{
    if (const auto used = currentGraph())
        if (const auto rate = used->getRate (card.identity))
            return rate;

    return readRunningRate (card);
}

//==============================================================================
Status LinuxMachine::getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    if (object == kAudioObjectSystemObject)
    {
        if (address.selector == kQuorHardwarePropertyAbsenceReason && isMain (address.element))
        {
            // Listing the cards is what finds the sound devices closed to this user. With udev's
            // events the list is kept current, and the device files alone are looked at: the
            // panel reads this as it starts, beside the first listing, and at each menu.
            if (usbBus.isWatching())
                checkDeviceAccess (missingPieces);
            else
                refreshCards();

            value = missingPieces.getWhatIsInTheWay();
            return kAudioHardwareNoError;
        }

        if (address.selector == kQuorHardwarePropertyFindings && isMain (address.element))
        {
            // With udev's events the first listing is made elsewhere. Waiting for it means the
            // refresh below is a later one, which can tell observers of changes.
            if (usbBus.isWatching())
                waitForFirstListing();

            refreshCards();
            // Read after the refresh, since listing the cards is what updates the missing pieces
            // and the interface cards passed on here.
            value = findObstacles (missingPieces.getWhatIsInTheWay(), listInterfaceCards());
            return kAudioHardwareNoError;
        }

        if (address.selector == kQuorHardwarePropertyVersions && isMain (address.element))
        {
            value = readVersions();
            return kAudioHardwareNoError;
        }

        if (address.selector != kAudioHardwarePropertyDevices || ! isMain (address.element))
            return kAudioHardwareUnknownPropertyError;

        // udev's sound events keep the list current; without them it is listed on each read.
        if (usbBus.isWatching())
            waitForFirstListing();
        else
            refreshCards();

        // Filled under the lock, which is taken only now because refreshCards above needs the same
        // mutex.
        ObjectList list;
        const std::lock_guard<std::mutex> guard (lock);

        for (const auto& card : cards)
            list.ids.push_back (card->id);

        value = list;
        return kAudioHardwareNoError;
    }

    const auto card = findCard (object);
    return card != nullptr ? readCard (*card, address, value) : kAudioHardwareBadObjectError;
}

// Answers one property of a card. A wrong element or scope is an unknown property, while a rate
// that cannot be told at present has its own status, so a caller can tell the two apart.
Status LinuxMachine::readCard (Card& card, const PropertyAddress& address, PropertyValue& value)
{
    const auto mainElement = isMain (address.element);

    switch (address.selector)
    {
        case kAudioDevicePropertyDeviceUID:
            value = card.alsa.identity.uid;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioObjectPropertyName:
            value = card.alsa.identity.name;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioObjectPropertyManufacturer:
            value = card.alsa.manufacturer;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kQuorDevicePropertyRestorePending:
        {
            // The session manager restores the volumes it saved for the card as it makes the
            // card's device and node: while a running graph has no node for it, that is to come.
            const auto connected = currentGraph();
            // Without a graph nothing is awaited and the answer is 0.
            value = (std::uint32_t) (connected != nullptr && connected->isAwaitingSinkOf (card.alsa.identity) ? 1 : 0);
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        }
        case kAudioDevicePropertyStreamConfiguration:
        {
            if (! mainElement || (address.scope != kAudioObjectPropertyScopeInput && address.scope != kAudioObjectPropertyScopeOutput))
                return kAudioHardwareUnknownPropertyError;

            const auto alsa = readStreamsOf (card);
            value = StreamConfiguration { address.scope == kAudioObjectPropertyScopeInput ? alsa.inputStreams : alsa.outputStreams };
            return kAudioHardwareNoError;
        }
        case kAudioDevicePropertyNominalSampleRate:
        case kAudioStreamPropertyPhysicalFormat:
        {
            if (! mainElement)
                return kAudioHardwareUnknownPropertyError;

            // The streams are read first because the format below needs the output channel count,
            // and rateOf works on the same copy.
            const auto alsa = readStreamsOf (card);
            const auto rate = rateOf (alsa);

            // Without a graph that drives the card, a rate is known only while a stream runs.
            if (! rate.has_value())
                return kAudioHardwareNotRunningError;

            if (address.selector == kAudioDevicePropertyNominalSampleRate)
                value = *rate;
            else
                value = StreamFormat { *rate, kAudioFormatLinearPCM, 0, 0, 1, 0, alsa.outputStreams.empty() ? 0 : alsa.outputStreams.front(), 0 };

            return kAudioHardwareNoError;
        }
        case kAudioDevicePropertyVolumeDecibels:
        case kAudioDevicePropertyVolumeScalar:
            return readVolume (card, address, value);
        case kAudioDevicePropertyMute:
        {
            const auto volume = volumeOf (card);
            // Empty both when the card has no volume at all and when its volume has no mute to
            // read; either way the property counts as unknown.
            const auto muted = volume != nullptr ? volume->getMute() : std::nullopt;

            if (! mainElement || ! isMuteScope (address.scope) || ! muted.has_value())
                return kAudioHardwareUnknownPropertyError;

            value = (std::uint32_t) (*muted ? 1 : 0);
            return kAudioHardwareNoError;
        }
        default:
            return kAudioHardwareUnknownPropertyError;
    }
}

Status LinuxMachine::readVolume (const Card& card, const PropertyAddress& address, PropertyValue& value)
{
    const auto volume = volumeOf (card);

    // Elements count from 1 and the volume's channels from 0. With two channels, elements 1 and 2
    // are taken and 0 and 3 refused; turning 0 away also keeps the subtraction below from wrapping
    // round.
    if (volume == nullptr || ! isOutputScope (address.scope) || address.element < 1 || address.element > volume->getChannelCount())
        return kAudioHardwareUnknownPropertyError;

    const auto decibels = volume->getDb (address.element - 1);

    // The channel exists but its value could not be read, so the object is reported as bad, not
    // the property as unknown.
    if (! decibels.has_value())
        return kAudioHardwareBadObjectError;

    value = address.selector == kAudioDevicePropertyVolumeDecibels ? *decibels : toScalar (volume->getRange(), *decibels);
    return kAudioHardwareNoError;
}

//==============================================================================
Status LinuxMachine::setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value)
{
    if (object == kAudioObjectSystemObject)
        return kAudioHardwareUnsupportedOperationError;

    const auto card = findCard (object);
    return card != nullptr ? writeCard (*card, address, value) : kAudioHardwareBadObjectError;
}

// Checks the address first and the value's type second, so a wrong element is an unknown property
// whatever value comes with it. The write helpers get values already checked.
Status LinuxMachine::writeCard (Card& card, const PropertyAddress& address, const PropertyValue& value)
{
    switch (address.selector)
    {
        case kAudioDevicePropertyNominalSampleRate:
            if (! isMain (address.element))
                return kAudioHardwareUnknownPropertyError;

            return std::holds_alternative<double> (value) ? writeRate (card, std::get<double> (value)) : kAudioHardwareIllegalOperationError;
        case kAudioStreamPropertyPhysicalFormat:
        {
            if (! isMain (address.element))
                return kAudioHardwareUnknownPropertyError;

            if (! std::holds_alternative<StreamFormat> (value))
                return kAudioHardwareIllegalOperationError;

            const auto& format = std::get<StreamFormat> (value);
            // Of the format only the id and the rate count: linear PCM at 48000 Hz is handled just
            // like setting the nominal rate to 48000, and the other fields are ignored.
            return format.formatId == kAudioFormatLinearPCM ? writeRate (card, format.sampleRate) : kAudioDeviceUnsupportedFormatError;
        }
        case kAudioDevicePropertyVolumeDecibels:
        case kAudioDevicePropertyVolumeScalar:
        {
            const auto volume = volumeOf (card);

            if (volume == nullptr || ! isOutputScope (address.scope) || address.element < 1 || address.element > volume->getChannelCount())
                return kAudioHardwareUnknownPropertyError;

            if (! std::holds_alternative<float> (value) || ! std::isfinite (std::get<float> (value)))
                return kAudioHardwareIllegalOperationError;

            const auto given = std::get<float> (value);
            // Decibels go on as given, even outside the range, while scalars are held to 0..1 on
            // the way.
            const auto decibels = address.selector == kAudioDevicePropertyVolumeDecibels ? given : toDecibels (volume->getRange(), given);
            return writeVolume (card, address.element, decibels);
        }
        case kAudioDevicePropertyMute:
            if (! isMain (address.element) || ! isMuteScope (address.scope) || volumeOf (card) == nullptr)
                return kAudioHardwareUnknownPropertyError;

            return std::holds_alternative<std::uint32_t> (value) ? writeMute (card, std::get<std::uint32_t> (value) != 0) : kAudioHardwareIllegalOperationError;
        // These can be read but not set, so they are told apart from selectors this machine does
        // not know.
        case kAudioDevicePropertyDeviceUID:
        case kAudioObjectPropertyName:
        case kAudioObjectPropertyManufacturer:
        case kAudioDevicePropertyStreamConfiguration:
            return kAudioHardwareUnsupportedOperationError;
        default:
            return kAudioHardwareUnknownPropertyError;
    }
}

Status LinuxMachine::writeRate (const Card& card, double rate)
{
    // ALSA alone has no rate of a card to set: each program opens its stream at a rate of its own.
    const auto used = currentGraph();

    if (used == nullptr)
        return kAudioHardwareUnsupportedOperationError;

    // No observer is told from here: a rate notice goes out when the graph reports one to
    // graphRateChanged.
    return used->setRate (card.alsa.identity, rate) ? kAudioHardwareNoError : kAudioDeviceUnsupportedFormatError;
}

Status LinuxMachine::writeVolume (Card& card, std::uint32_t element, float decibels)
{
    const auto volume = volumeOf (card);

    if (volume == nullptr)
        return kAudioHardwareUnknownPropertyError;

    // Below the range is silence, which the volume gives: no clamp here.
    const auto outcome = volume->setDb (element - 1, decibels);
    // One write moves both views of the channel's volume, so both addresses are announced.
    return reportWrite (card, outcome, { volumeScalarAt (element), volumeDecibelsAt (element) });
}

Status LinuxMachine::writeMute (Card& card, bool muted)
{
    const auto volume = volumeOf (card);

    if (volume == nullptr)
        return kAudioHardwareUnknownPropertyError;

    return reportWrite (card, volume->setMute (muted), { muteAddress });
}

// Turns a write's outcome into a status, and tells observers only when something really changed.
// Setting a volume to the value it already has succeeds without a notice, so an observer that
// writes back what it was told does not start a loop.
Status LinuxMachine::reportWrite (const Card& card, OutputVolume::Write outcome, const std::vector<PropertyAddress>& changed)
{
    switch (outcome)
    {
        case OutputVolume::Write::changed:
            notifyChange (card.id, changed);
            return kAudioHardwareNoError;
        case OutputVolume::Write::unchanged:
            return kAudioHardwareNoError;
        case OutputVolume::Write::failed:
            break;
    }

    return kAudioHardwareBadObjectError;
}

// There is nothing to subscribe to for a single object, since notices go to the observers for all
// cards. The call only checks that the object exists.
Status LinuxMachine::watchAudioObject (ObjectId object)
{
    if (object == kAudioObjectSystemObject)
        return kAudioHardwareNoError;

    return findCard (object) != nullptr ? kAudioHardwareNoError : kAudioHardwareBadObjectError;
}

Status LinuxMachine::getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels)
{
    const auto card = findCard (object);

    if (card == nullptr)
        return kAudioHardwareBadObjectError;

    const auto alsa = readStreamsOf (*card);
    // The levels start as silence, one for each output channel up to the interface's count, so the
    // early return below already leaves a full answer.
    levels.assign (std::min (sumOf (alsa.outputStreams), pelvanoOutputChannels), 0);

    const auto used = currentGraph();
    const auto peaks = used != nullptr ? used->getPeaks (alsa.identity) : std::nullopt;

    // Silence reads as silence whatever the card's volumes: they are not read then.
    if (! peaks.has_value() || std::all_of (peaks->begin(), peaks->end(), [] (float peak)
                                            { return peak == 0.0f; }))
        return kAudioHardwareNoError;

    // The graph hears the card's stream before the card's own volume and switch act on it, and
    // after the software volume it applies itself.
    const auto& mixer = card->mixer;
    // No mixer, or a switch that cannot be read, counts as not muted.
    const auto muted = mixer != nullptr && mixer->getMute().value_or (false);

    for (std::uint32_t i = 0; i < levels.size() && i < peaks->size(); ++i)
    {
        const auto onCard = mixer != nullptr && i < mixer->getChannelCount();
        const auto decibels = onCard ? mixer->getDb (i) : std::nullopt;
        // A lowest step that mutes is silence, whatever decibels the card gives for it. A step
        // that cannot be read counts as the lowest, so on such a card the channel shows silence.
        const auto silent = muted || (onCard && mixer->isAtLowestStep (i).value_or (true) && mixer->lowestStepMutes());
        // Decibels become an amplitude factor: -20 dB gives 0.1 and 0 dB gives 1. Channels the
        // mixer does not cover, or whose decibels are unknown, keep the graph's peak as it is.
        const auto gain = silent ? 0.0f : decibels.has_value() ? std::pow (10.0f, *decibels / 20.0f)
                                                               : 1.0f;
        levels[i] = levelByteOf ((*peaks)[i], gain);
    }

    return kAudioHardwareNoError;
}

//==============================================================================
void LinuxMachine::mixerChanged (const std::string& uid, const CardMixer::Changes& changes)
{
    // Recorded before the other cases, so the reason is kept even when the same change also says
    // that the card has gone.
    if (changes.denied)
        missingPieces.report ("no access to the sound devices (" + uid + ": " + std::strerror (EACCES) + ")", "the interface's volumes cannot be changed from this seat");

    if (changes.vanished)
    {
        // The card may no longer be in the list after this, so its channels are not announced; a
        // changed list gets its own notice from refreshCards.
        refreshCards();
        return;
    }

    const auto object = findIdOf (uid);

    // Events can come for a card that is not listed, for one because it is still being added;
    // there is no object to name then.
    if (! object.has_value())
        return;

    // The mixer counts channels from 0 and property elements count from 1: channel 0 is announced
    // as element 1.
    for (const auto channel : changes.channels)
        notifyChange (*object, { volumeScalarAt (channel + 1), volumeDecibelsAt (channel + 1) });

    if (changes.mute)
        notifyChange (*object, { muteAddress });
}

void LinuxMachine::graphRateChanged (const std::string& cardUid)
{
    if (const auto object = findIdOf (cardUid))
        notifyChange (*object, { rateAddress });
}

void LinuxMachine::graphVolumeChanged (const std::string& cardUid, std::uint32_t channel)
{
    if (const auto object = findIdOf (cardUid))
        notifyChange (*object, { volumeScalarAt (channel + 1), volumeDecibelsAt (channel + 1) });
}

void LinuxMachine::graphMuteChanged (const std::string& cardUid)
{
    if (const auto object = findIdOf (cardUid))
        notifyChange (*object, { muteAddress });
}

// Announces all that the graph can alter about a card in one notice: rate, mute, and two addresses
// for each possible output channel. The channel count is the interface's and not the card's own,
// so some elements may not exist on the card; reading those gives an unknown property.
void LinuxMachine::graphCardChanged (const std::string& cardUid)
{
    const auto object = findIdOf (cardUid);

    if (! object.has_value())
        return;

    std::vector<PropertyAddress> addresses { rateAddress, muteAddress };

    for (std::uint32_t element = 1; element <= pelvanoOutputChannels; ++element)
    {
        addresses.push_back (volumeScalarAt (element));
        addresses.push_back (volumeDecibelsAt (element));
    }

    notifyChange (*object, std::move (addresses));
}

//==============================================================================
std::vector<UsbDevice> LinuxMachine::getUsbDevices()
{
    return usbBus.getDevices();
}

void LinuxMachine::usbDeviceArrived (const UsbDevice& device)
{
    notify ([&device] (Observer& observer)
            { observer.usbDeviceAttached (device); });
}

void LinuxMachine::usbDeviceLeft (const UsbDevice& device)
{
    notify ([&device] (Observer& observer)
            { observer.usbDeviceDetached (device); });
}

// Goes through refreshCards and not updateCards, so observers hear of a changed list.
void LinuxMachine::soundCardsChanged()
{
    refreshCards();
}

void LinuxMachine::listSoundCards()
{
    // The result is dropped, so no device list notice goes out from here. Those waiting in
    // waitForFirstListing are released inside this call, before the streams below are read.
    updateCards();

    // Binding the interface reads every card's streams: they are read here, off the binder's thread.
    for (const auto& card : listedCards())
    {
        // Looked at before each card, since opening PCM devices takes time and the destructor
        // should not have to wait for all of them.
        if (quitting)
            return;

        readStreamsOf (*card);
    }
}

//==============================================================================
void LinuxMachine::sleepComing (std::intptr_t requestId)
{
    // The request is opened before observers hear of it, because an observer may allow it from
    // inside the call and the allowance must find it open.
    allowances.open (requestId);
    notify ([requestId] (Observer& observer)
            { observer.powerMessageSent (PowerMessage::systemWillSleep, requestId); });
}

void LinuxMachine::wokeUp()
{
    // A sleep that was not allowed in time went ahead all the same.
    allowances.forgetRequests();

    // logind asks nothing before a sleep and tells of a wake only once it is done: both wake
    // messages go out together, and no can-sleep question is ever asked.
    for (const auto message : { PowerMessage::systemWillPowerOn, PowerMessage::systemHasPoweredOn })
        notify ([message] (Observer& observer)
                { observer.powerMessageSent (message, 0); });
}

PowerClient LinuxMachine::registerPowerClient()
{
    return allowances.addClient();
}

void LinuxMachine::deregisterPowerClient (PowerClient client)
{
    allowances.removeClient (client);
}

// Matches a client's consent to the request that sleepComing opened, so the id must be the one
// sent with the sleep message. The wake messages carry 0 and open no request.
void LinuxMachine::allowPowerChange (PowerClient client, std::intptr_t requestId)
{
    allowances.allow (client, requestId);
}

void LinuxMachine::pause (unsigned int seconds)
{
    // Blocks the calling thread for the whole time; quitting does not cut it short.
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
}
} // namespace platform
