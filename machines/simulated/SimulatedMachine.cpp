/*
 * Simulates a machine's audio devices, USB bus and sleep cycle in memory, answering property reads
 * and writes with Core Audio's selectors and status codes. One mutex guards the state shared by
 * callers and the power thread; changes are made under it and observers are told after it is
 * released, so that they can call back into the machine. Property writes go through write(), which
 * checks them by reading first. Power messages run one after another on a thread started at the
 * first request, and some of them wait for clients to allow them. Simulated time moves in pause(),
 * which also adds the devices that have come due.
 */
#include "machines/simulated/SimulatedMachine.h"

#include "platform/CoreAudio.h"
#include "platform/MachineValues.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform
{
namespace
{
// Channels count from 1, as element 0 is the main element. Passing this check is what makes
// element - 1 a valid index into the device's volumes.
bool isVolumeChannel (const PropertyAddress& address)
{
    return isOutputScope (address.scope) && address.element >= 1 && address.element <= pelvanoOutputChannels;
}

// Linear in decibels, not in amplitude: with a range of -96 to 0 dB, -48 dB gives 0.5. The range
// must have a width, as that is the divisor.
float toScalar (const SimulatedAudioDevice& device, float decibels)
{
    return (decibels - device.minimumDb) / (device.maximumDb - device.minimumDb);
}

// The inverse of toScalar(), with the scalar held to 0 to 1 first: over -96 to 0 dB, 0.25 gives
// -72 dB and 1.5 gives 0 dB.
float toDecibels (const SimulatedAudioDevice& device, float scalar)
{
    return device.minimumDb + std::clamp (scalar, 0.0f, 1.0f) * (device.maximumDb - device.minimumDb);
}

StreamFormat physicalFormatOf (const SimulatedAudioDevice& device)
{
    // Two channels of 16 bits make the 4 bytes of a frame, and a packet is one frame. Only the
    // rate comes from the device; the rest is the same whatever its streams are.
    return { device.nominalRate, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 4, 1, 4, 2, 16 };
}

/** Seconds on a clock that every simulated device plays its signal against. */
double signalSeconds()
{
    // Set once, by the first call, and shared by all machines in the process, so their signals run
    // in step.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

std::int8_t rawLevelOf (float peak, float decibels, bool muted)
{
    // Turns decibels into a linear gain: 0 dB gives 1, -20 dB gives 0.1. A mute is a gain of 0 and
    // leaves the stored volume alone.
    return levelByteOf (peak, muted ? 0.0f : std::pow (10.0f, decibels / 20.0f));
}

bool accepts (const SimulatedAudioDevice& device, double rate)
{
    // Compares exactly, so a rate has to equal a listed one; nothing is rounded to the nearest.
    return std::find (device.acceptedRates.begin(), device.acceptedRates.end(), rate) != device.acceptedRates.end();
}

// Reads one property of a device; the caller holds the lock. Several cases fill the value before
// they check the element, so the value means something only when the status is
// kAudioHardwareNoError. The type stored here is also the type that write() demands for the same
// property.
Status readDevice (const SimulatedAudioDevice& device, const PropertyAddress& address, PropertyValue& value)
{
    const auto mainElement = isMain (address.element);

    switch (address.selector)
    {
        case kAudioDevicePropertyDeviceUID:
            value = device.uid;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioObjectPropertyName:
            value = device.name;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioObjectPropertyManufacturer:
            value = device.manufacturer;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioDevicePropertyStreamConfiguration:
            // Inputs and outputs are told apart by the scope alone, so the global scope has no
            // answer here.
            if (! mainElement || (address.scope != kAudioObjectPropertyScopeInput && address.scope != kAudioObjectPropertyScopeOutput))
                return kAudioHardwareUnknownPropertyError;

            value = StreamConfiguration { address.scope == kAudioObjectPropertyScopeInput ? device.inputStreams : device.outputStreams };
            return kAudioHardwareNoError;
        case kAudioDevicePropertyNominalSampleRate:
            value = device.nominalRate;
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioStreamPropertyPhysicalFormat:
            value = physicalFormatOf (device);
            return mainElement ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
        case kAudioDevicePropertyVolumeDecibels:
        case kAudioDevicePropertyVolumeScalar:
        {
            if (! isVolumeChannel (address))
                return kAudioHardwareUnknownPropertyError;

            // Both volume selectors read this one stored number; the scalar is worked out from it
            // on each read.
            const auto decibels = device.outputVolumesDb[address.element - 1];
            value = address.selector == kAudioDevicePropertyVolumeDecibels ? decibels : toScalar (device, decibels);
            return kAudioHardwareNoError;
        }
        case kAudioDevicePropertyMute:
            // Mute belongs to the whole device: it is read on the main element, in an output scope
            // or the global one, and not for a single channel.
            if (! mainElement || ! (isOutputScope (address.scope) || address.scope == kAudioObjectPropertyScopeGlobal))
                return kAudioHardwareUnknownPropertyError;

            // The cast picks the 32-bit unsigned alternative of the value, the one write() takes
            // out again.
            value = (std::uint32_t) (device.muted ? 1 : 0);
            return kAudioHardwareNoError;
        default:
            return kAudioHardwareUnknownPropertyError;
    }
}
} // namespace

SimulatedMachine::SimulatedMachine() :
    SimulatedMachine (Options {})
{
}

SimulatedMachine::SimulatedMachine (Options optionsToUse) :
    options (optionsToUse)
{
}

// Stops the power thread before the members it uses go away. The flag is set under the lock, so
// the thread cannot miss it between testing its condition and going to sleep. Work that is running
// is finished, with its wait for clients ended early; work still queued is dropped.
SimulatedMachine::~SimulatedMachine()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    powerChanged.notify_all();

    // Without any power request there is no thread to join.
    if (powerThread.joinable())
        powerThread.join();
}

//==============================================================================
void SimulatedMachine::notifyChanges (const std::vector<Change>& changes)
{
    // Makes one notification for each change, in order, and hands them over together. Each holds
    // its own copy of the change. Must be called without the lock, since an observer may well read
    // the property it is told about, and the mutex cannot be locked twice by one thread.
    std::vector<Notification> notifications;

    for (const auto& change : changes)
        notifications.push_back ([change] (Observer& observer)
                                 { observer.audioPropertiesChanged (change.object, change.addresses); });

    notify (notifications);
}

//==============================================================================
Status SimulatedMachine::getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    return read (object, address, value);
}

Status SimulatedMachine::setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value)
{
    return write (object, address, value);
}

// The system object answers for the machine as a whole, and other ids are looked up among the
// devices. Unknown properties and unknown objects give different errors, so a caller can tell a
// removed device from a property it lacks.
Status SimulatedMachine::read (ObjectId object, const PropertyAddress& address, PropertyValue& value)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (object == kAudioObjectSystemObject)
    {
        if (address.selector == kQuorHardwarePropertyAbsenceReason && isMain (address.element))
        {
            value = std::string (usbDevices.empty() ? "The simulated USB bus is empty" : "");
            return kAudioHardwareNoError;
        }

        // The simulator knows only its own bus: nothing of the computer's sound stands in its way.
        if (address.selector == kQuorHardwarePropertyFindings && isMain (address.element))
        {
            const auto pelvano = std::any_of (devices.begin(), devices.end(), [] (const auto& entry)
                                              { return entry.second.name == "Pelvano"; });
            value = std::string (pelvano ? "" : "No Pelvano is plugged into the simulator\tplug one in: pelvano-hw plug\n");
            return kAudioHardwareNoError;
        }

        if (address.selector == kQuorHardwarePropertyVersions && isMain (address.element))
        {
            value = std::string ("machine: the simulator (no sound device of this computer is used)\n");
            return kAudioHardwareNoError;
        }

        if (address.selector != kAudioHardwarePropertyDevices || ! isMain (address.element))
            return kAudioHardwareUnknownPropertyError;

        ObjectList list;

        for (const auto& entry : devices)
            list.ids.push_back (entry.first);

        value = list;
        return kAudioHardwareNoError;
    }

    const auto* device = find (object);
    return device != nullptr ? readDevice (*device, address, value) : kAudioHardwareBadObjectError;
}

// Checks and applies a write under the lock, gathers what really changed, and notifies once the
// lock is gone. The early returns come before anything is changed, so they have nothing to report.
Status SimulatedMachine::write (ObjectId object, const PropertyAddress& address, const PropertyValue& value)
{
    std::vector<Change> changes;
    Status status = kAudioHardwareNoError;

    {
        const std::lock_guard<std::mutex> guard (lock);
        auto* device = find (object);

        if (device == nullptr)
            return object == kAudioObjectSystemObject ? kAudioHardwareUnsupportedOperationError : kAudioHardwareBadObjectError;

        PropertyValue current;

        // Reading first applies the same rules for selector, scope and element as a plain read.
        // The volume cases below rely on it for a channel that is in range.
        if (const auto readStatus = readDevice (*device, address, current); readStatus != kAudioHardwareNoError)
            return readStatus;

        // The value must hold the same type as the property: a double for a volume, which is a
        // float, is refused. This also keeps the std::get calls below from throwing.
        if (current.index() != value.index())
            return kAudioHardwareIllegalOperationError;

        switch (address.selector)
        {
            case kAudioDevicePropertyNominalSampleRate:
                status = writeRate (*device, object, std::get<double> (value), changes);
                break;
            case kAudioStreamPropertyPhysicalFormat:
            {
                // Only the format id and the sample rate are used. The other fields are neither
                // checked nor stored, so writing a format amounts to writing the rate.
                const auto& format = std::get<StreamFormat> (value);
                status = format.formatId == kAudioFormatLinearPCM ? writeRate (*device, object, format.sampleRate, changes)
                                                                  : kAudioDeviceUnsupportedFormatError;
                break;
            }
            case kAudioDevicePropertyVolumeDecibels:
                status = writeVolume (*device, object, address.element, std::get<float> (value), changes);
                break;
            case kAudioDevicePropertyVolumeScalar:
            {
                const auto scalar = std::get<float> (value);
                // Has to be tested before the conversion: toDecibels() would clamp an infinite
                // scalar to 1, and writeVolume() would then see an ordinary full volume.
                status = std::isfinite (scalar) ? writeVolume (*device, object, address.element, toDecibels (*device, scalar), changes)
                                                : kAudioHardwareIllegalOperationError;
                break;
            }
            case kAudioDevicePropertyMute:
            {
                const auto muted = std::get<std::uint32_t> (value) != 0;

                // Writing the state it already has succeeds without a notification.
                if (muted != device->muted)
                {
                    device->muted = muted;
                    changes.push_back ({ object, { { kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain } } });
                }

                break;
            }
            // Reached by properties that can be read but not set, such as the name or the stream
            // configuration.
            default:
                status = kAudioHardwareUnsupportedOperationError;
                break;
        }
    }

    // The block above has released the lock by now, so observers that call back do not block on
    // it.
    notifyChanges (changes);
    return status;
}

// Serves both the nominal rate and the physical format, so a format write is announced as a change
// of the nominal rate. A device that takes 44100 and 48000 refuses 96000 and keeps its rate; the
// rate it already has succeeds with nothing to report. The caller holds the lock and sends the
// changes.
Status SimulatedMachine::writeRate (SimulatedAudioDevice& device, ObjectId object, double rate, std::vector<Change>& changes)
{
    if (! accepts (device, rate))
        return kAudioDeviceUnsupportedFormatError;

    if (rate != device.nominalRate)
    {
        device.nominalRate = rate;
        changes.push_back ({ object, { { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain } } });
    }

    return kAudioHardwareNoError;
}

// Holds the volume to the device's range instead of refusing it: with a minimum of -96 dB, -120
// becomes -96, and if it was there already nothing is reported. The channel counts from 1 and must
// have been checked by the caller.
Status SimulatedMachine::writeVolume (SimulatedAudioDevice& device, ObjectId object, std::uint32_t channel, float decibels, std::vector<Change>& changes)
{
    // Clamping cannot repair a NaN, which compares false with both ends of the range.
    if (! std::isfinite (decibels))
        return kAudioHardwareIllegalOperationError;

    auto& volume = device.outputVolumesDb[channel - 1];
    const auto clamped = std::clamp (decibels, device.minimumDb, device.maximumDb);

    if (clamped != volume)
    {
        volume = clamped;
        // One stored volume is seen through two properties, so both addresses go into the same
        // change.
        changes.push_back ({ object, { { kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, channel }, { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel } } });
    }

    return kAudioHardwareNoError;
}

// Keeps no list of watched objects; it only answers whether watching would work. A device refuses
// when setRefusesListeners() told it to, which lets a caller's handling of that error be
// exercised.
Status SimulatedMachine::watchAudioObject (ObjectId object)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (object == kAudioObjectSystemObject)
        return kAudioHardwareNoError;

    const auto* device = find (object);

    if (device == nullptr)
        return kAudioHardwareBadObjectError;

    return device->refusesListeners ? kAudioHardwareIllegalOperationError : kAudioHardwareNoError;
}

// Works the levels out on demand from the signal, the time and each channel's volume, so nothing
// has to run between calls.
Status SimulatedMachine::getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels)
{
    constexpr double meterWindowSeconds = 0.06;
    const auto now = signalSeconds();
    const std::lock_guard<std::mutex> guard (lock);
    const auto* device = find (object);

    if (device == nullptr)
        return kAudioHardwareBadObjectError;

    std::uint32_t channels = 0;

    for (const auto streamChannels : device->outputStreams)
        channels += streamChannels;

    // The streams' channels are added up, so { 2 } gives two levels. The cap keeps the index
    // within the volumes, which insertDevice() sizes to pelvanoOutputChannels.
    levels.assign (std::min (channels, pelvanoOutputChannels), 0);
    // Sleep silences the outputs without touching the chosen signal, which is heard again after
    // wake().
    const auto signal = asleep ? OutputSignal::silence : outputSignal;

    for (std::uint32_t i = 0; i < levels.size(); ++i)
        levels[i] = rawLevelOf (peakOfSignal (signal, i, now, meterWindowSeconds), device->outputVolumesDb[i], device->muted);

    return kAudioHardwareNoError;
}

void SimulatedMachine::setOutputSignal (OutputSignal signal)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputSignal = signal;
}

OutputSignal SimulatedMachine::getOutputSignal()
{
    const std::lock_guard<std::mutex> guard (lock);
    return outputSignal;
}

// The caller holds the lock, and may use the pointer only as long as it does: afterwards the
// device can be removed.
SimulatedAudioDevice* SimulatedMachine::find (ObjectId object)
{
    const auto found = devices.find (object);
    return found != devices.end() ? &found->second : nullptr;
}

//==============================================================================
ObjectId SimulatedMachine::insertDevice (const SimulatedAudioDevice& device)
{
    // Ids only count up, so a device that is removed and added again comes back as a new object.
    const auto object = nextObjectId++;
    devices[object] = device;
    // Gives the device exactly pelvanoOutputChannels volumes, whatever it came with: missing ones
    // start at its maximum and extra ones are cut. Volume reads, volume writes and the level meter
    // index by channel and depend on this.
    devices[object].outputVolumesDb.resize (pelvanoOutputChannels, device.maximumDb);
    return object;
}

ObjectId SimulatedMachine::addAudioDevice (const SimulatedAudioDevice& device)
{
    ObjectId object = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        object = insertDevice (device);
    }

    // Sent after the insertion, so an observer that reads the device list in answer finds the new
    // device there.
    notifyChanges ({ { kAudioObjectSystemObject, { { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain } } } });
    return object;
}

// The time is counted on the simulated clock from now. Even with 0 seconds the device appears only
// at the next pause(), which is where pending devices are looked at.
void SimulatedMachine::addAudioDeviceLater (double seconds, const SimulatedAudioDevice& device)
{
    const std::lock_guard<std::mutex> guard (lock);
    pending.push_back ({ clockSeconds + seconds, device });
}

void SimulatedMachine::removeAudioDevice (ObjectId object)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        // An unknown id changes nothing, so nobody is notified.
        if (devices.erase (object) == 0)
            return;
    }

    notifyChanges ({ { kAudioObjectSystemObject, { { kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain } } } });
}

// Hands out a copy, which stays usable after the lock is released and the device is gone.
std::optional<SimulatedAudioDevice> SimulatedMachine::findAudioDevice (ObjectId object)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto* device = find (object))
        return *device;

    return std::nullopt;
}

// Goes through write() like a client's own write, so it gets the same range check, clamping and
// notifications.
Status SimulatedMachine::setOutputVolumeDb (ObjectId object, std::uint32_t channel, float decibels)
{
    return write (object, { kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, channel }, decibels);
}

Status SimulatedMachine::setNominalRate (ObjectId object, double rate)
{
    return write (object, { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, rate);
}

Status SimulatedMachine::setMute (ObjectId object, bool muted)
{
    // The number must be 32-bit unsigned, or write() would refuse it for its type.
    return write (object, { kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain }, (std::uint32_t) (muted ? 1 : 0));
}

// Changes the device directly, because write() does not let the stream configuration be set.
// Observers are told even if the new streams equal the old ones.
void SimulatedMachine::setInputStreams (ObjectId object, std::vector<std::uint32_t> channelsPerStream)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto* device = find (object);

        if (device == nullptr)
            return;

        device->inputStreams = std::move (channelsPerStream);
    }

    notifyChanges ({ { object, { { kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, kAudioObjectPropertyElementMain } } } });
}

// The list counts from the next rate write on. The current rate stays as it is, even if the new
// list lacks it, and no one is notified.
void SimulatedMachine::setAcceptedRates (ObjectId object, std::vector<double> rates)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto* device = find (object))
        device->acceptedRates = std::move (rates);
}

// Affects later calls of watchAudioObject(), not watches already granted.
void SimulatedMachine::setRefusesListeners (ObjectId object, bool refuses)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto* device = find (object))
        device->refusesListeners = refuses;
}

//==============================================================================
std::uint64_t SimulatedMachine::attachUsbDevice (UsbDevice device)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Replaces whatever bus id the caller filled in. It is set before the copy for the
        // observers is taken, so they see the id that detachUsbDevice() needs.
        device.busId = nextBusId++;
        usbDevices[device.busId] = device;
    }

    notify ([device] (Observer& observer)
            { observer.usbDeviceAttached (device); });
    return device.busId;
}

void SimulatedMachine::detachUsbDevice (std::uint64_t busId)
{
    UsbDevice device;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = usbDevices.find (busId);

        if (found == usbDevices.end())
            return;

        // Copied out before the erase, as observers are told about the device when it is no longer
        // on the bus.
        device = found->second;
        usbDevices.erase (found);
    }

    notify ([device] (Observer& observer)
            { observer.usbDeviceDetached (device); });
}

std::vector<UsbDevice> SimulatedMachine::getUsbDevices()
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<UsbDevice> attached;

    for (const auto& entry : usbDevices)
        attached.push_back (entry.second);

    return attached;
}

//==============================================================================
void SimulatedMachine::pause (unsigned int seconds)
{
    // Done before the lock is taken, so other threads can use the machine during a real pause.
    // Without the option only the simulated clock moves.
    if (options.pausesTakeRealTime)
        std::this_thread::sleep_for (std::chrono::seconds (seconds));

    std::vector<SimulatedAudioDevice> due;

    {
        const std::lock_guard<std::mutex> guard (lock);
        clockSeconds += seconds;

        // Moves the due devices to the front and keeps both groups in the order they were queued.
        // At clock 10, entries due at 5, 20 and 3 give 5 and 3 in that order, and 20 stays
        // pending.
        const auto firstLater = std::stable_partition (pending.begin(), pending.end(), [this] (const Pending& p)
                                                       { return p.dueSeconds <= clockSeconds; });

        for (auto it = pending.begin(); it != firstLater; ++it)
            due.push_back (it->device);

        pending.erase (pending.begin(), firstLater);
    }

    // addAudioDevice() takes the lock itself, so this has to wait until the block above has
    // released it.
    for (const auto& device : due)
        addAudioDevice (device);
}

double SimulatedMachine::getClockSeconds()
{
    const std::lock_guard<std::mutex> guard (lock);
    return clockSeconds;
}

//==============================================================================
void SimulatedMachine::querySleep()
{
    // Only asks the clients: whatever they answer, the machine does not fall asleep from this.
    queuePowerWork ([this]
                    { runPowerChange (PowerMessage::canSystemSleep); },
                    false);
}

void SimulatedMachine::sleep()
{
    // Observers get the message and their time to answer while the machine still counts as awake.
    // It falls asleep after that even if some client did not answer in time.
    queuePowerWork ([this]
                    {
                        runPowerChange (PowerMessage::systemWillSleep);
                        const std::lock_guard<std::mutex> guard (lock);
                        asleep = true; },
                    false);
}

void SimulatedMachine::wake()
{
    // The machine counts as awake between the two messages, so an observer told that power is back
    // finds isAsleep() false. The work is queued as one that ends earlier waits, so a sleep still
    // waiting for an answer does not hold it up.
    queuePowerWork ([this]
                    {
                        runPowerChange (PowerMessage::systemWillPowerOn);
                        {
                            const std::lock_guard<std::mutex> guard (lock);
                            asleep = false;
                        }
                        runPowerChange (PowerMessage::systemHasPoweredOn); },
                    true);
}

// Numbers the work by counting it, and remembers the number of the latest wake for
// runPowerChange() to compare with. Returns at once; waitForPowerChanges() waits for the outcome.
void SimulatedMachine::queuePowerWork (std::function<void()> work, bool endsEarlierWaits)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        powerWork.push_back (std::move (work));
        ++queuedPowerWork;

        if (endsEarlierWaits)
            lastWake = queuedPowerWork;

        // Started under the lock, so two callers cannot both start it. The new thread waits for
        // the lock before it looks at the queue.
        if (! powerThread.joinable())
            powerThread = std::thread ([this]
                                       { doPowerWork(); });
    }

    powerChanged.notify_all();
}

// Runs the queued work one piece at a time, in order, until the machine is destroyed.
void SimulatedMachine::doPowerWork()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        powerChanged.wait (guard, [this]
                           { return stopping || ! powerWork.empty(); });

        if (stopping)
            return;

        // The entry stays at the front while its work runs and is removed afterwards. An empty
        // queue therefore means that all work is finished, which waitForPowerChanges() relies on.
        const auto work = std::move (powerWork.front());
        // Gives the running work the same number it was queued under, as work starts in the order
        // it was queued.
        ++startedPowerWork;
        // The work takes the lock itself and calls observers, so it must run without it.
        guard.unlock();
        work();
        guard.lock();
        powerWork.pop_front();
        powerChanged.notify_all();
    }
}

// Also returns when the machine is being destroyed. Must not be called from an observer's power
// message: that runs inside the work being waited for, which cannot leave the queue until the
// observer returns.
void SimulatedMachine::waitForPowerChanges()
{
    std::unique_lock<std::mutex> guard (lock);
    powerChanged.wait (guard, [this]
                       { return stopping || powerWork.empty(); });
}

// Sends one power message from the power thread and, for the kinds that ask for it, waits until
// the request is allowed, the timeout passes, a later wake is queued or the machine is stopped.
void SimulatedMachine::runPowerChange (PowerMessage message)
{
    std::intptr_t requestId = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        requestId = nextRequestId++;

        // Opened before observers hear of it, so an answer given from within the notification
        // finds its request.
        if (waitsForAllowance (message))
            allowances.open (requestId);
    }

    notify ([message, requestId] (Observer& observer)
            { observer.powerMessageSent (message, requestId); });

    if (! waitsForAllowance (message))
        return;

    std::unique_lock<std::mutex> guard (lock);
    const auto running = startedPowerWork;
    // With a sleep as work 1 and a wake queued as work 2, lastWake is 2 while 1 is running, so the
    // sleep stops waiting. When the wake itself runs both are 2, and it does not cut itself short.
    const auto cutShort = [this, running]
    { return lastWake > running; };

    // The condition is tested before the first sleep, so an answer that came during the
    // notification is not missed.
    powerChanged.wait_for (guard, std::chrono::milliseconds (options.powerChangeTimeoutMs), [&]
                           { return stopping || ! allowances.isOpen (requestId) || cutShort(); });

    // An allowed request counts as allowed even if a wake came as well. One that was cut short by
    // a wake counts neither as allowed nor as timed out.
    if (! allowances.isOpen (requestId))
        ++allowedPowerChanges;
    else if (! cutShort())
        ++timedOutPowerChanges;

    // Must come after the counting above, which still asks whether the request is open.
    allowances.close (requestId);
}

PowerClient SimulatedMachine::registerPowerClient()
{
    const std::lock_guard<std::mutex> guard (lock);
    return allowances.addClient();
}

void SimulatedMachine::deregisterPowerClient (PowerClient client)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        allowances.removeClient (client);
    }

    // The running request may have been waiting for this client alone, so the power thread has to
    // look again.
    powerChanged.notify_all();
}

void SimulatedMachine::allowPowerChange (PowerClient client, std::intptr_t requestId)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        allowances.allow (client, requestId);
    }

    // All waiters are woken, because waitForPowerChanges() sleeps on the same condition variable
    // and a single wake-up could go to it instead of the power thread.
    powerChanged.notify_all();
}

bool SimulatedMachine::isAsleep()
{
    // The power thread changes this flag, so even a plain read takes the lock.
    const std::lock_guard<std::mutex> guard (lock);
    return asleep;
}

bool SimulatedMachine::isWaitingForPowerChange()
{
    const std::lock_guard<std::mutex> guard (lock);
    return allowances.anyOpen();
}

// Counts requests, not clients: a message that several clients allow adds one, and messages that
// need no allowance add nothing.
int SimulatedMachine::getAllowedPowerChanges()
{
    const std::lock_guard<std::mutex> guard (lock);
    return allowedPowerChanges;
}

int SimulatedMachine::getTimedOutPowerChanges()
{
    const std::lock_guard<std::mutex> guard (lock);
    return timedOutPowerChanges;
}
} // namespace platform
