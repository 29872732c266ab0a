#pragma once

#include "machines/simulated/SimulatedSignal.h"
#include "platform/Machine.h"
#include "platform/ObservedMachine.h"
#include "platform/PelvanoOutputs.h"
#include "platform/PowerAllowances.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform
{
/** An audio device as the simulated hardware keeps it. */
struct SimulatedAudioDevice
{
    std::string uid, name, manufacturer;
    std::vector<std::uint32_t> inputStreams, outputStreams; // channels of each stream
    double nominalRate = 48000.0;
    std::vector<double> acceptedRates { 44100.0, 48000.0 };
    std::vector<float> outputVolumesDb = std::vector<float> (pelvanoOutputChannels, 0.0f); // channels 1 to 8
    float minimumDb = -96.0f, maximumDb = 0.0f;
    bool muted = false;
    bool refusesListeners = false;
};

/** The machine modelled in this process: audio devices, a USB bus, a power state and a clock.
    Programs reach it through the Machine interface; tests and the simulator drive it through the
    other calls, as hardware and other programs would.
*/
class SimulatedMachine final : public ObservedMachine
{
public:
    struct Options
    {
        /** False makes a program's pause move the machine's clock without taking real time. */
        bool pausesTakeRealTime = true;

        /** How long a sleep waits for the programs to allow it: the system's 30 s. */
        int powerChangeTimeoutMs = 30000;
    };

    SimulatedMachine();
    explicit SimulatedMachine (Options optionsToUse);
    ~SimulatedMachine() override;

    //==============================================================================
    Status getAudioProperty (ObjectId object, const PropertyAddress& address, PropertyValue& value) override;
    Status setAudioProperty (ObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
    Status watchAudioObject (ObjectId object) override;
    Status getOutputLevels (ObjectId object, std::vector<std::int8_t>& levels) override;
    std::vector<UsbDevice> getUsbDevices() override;
    PowerClient registerPowerClient() override;
    void deregisterPowerClient (PowerClient client) override;
    void allowPowerChange (PowerClient client, std::intptr_t requestId) override;
    void pause (unsigned int seconds) override;

    //==============================================================================
    ObjectId addAudioDevice (const SimulatedAudioDevice& device);

    /** The device appears once the machine's clock has moved on by this much. */
    void addAudioDeviceLater (double seconds, const SimulatedAudioDevice& device);
    void removeAudioDevice (ObjectId object);

    std::uint64_t attachUsbDevice (UsbDevice device);
    void detachUsbDevice (std::uint64_t busId);

    /** Changes as another program makes them: reported, not made through the machine interface. */
    Status setOutputVolumeDb (ObjectId object, std::uint32_t channel, float decibels);
    Status setNominalRate (ObjectId object, double rate);
    Status setMute (ObjectId object, bool muted);

    void setInputStreams (ObjectId object, std::vector<std::uint32_t> channelsPerStream);
    void setAcceptedRates (ObjectId object, std::vector<double> rates);
    void setRefusesListeners (ObjectId object, bool refuses);

    /** What every device plays; silence until a signal is chosen. An asleep machine plays nothing. */
    void setOutputSignal (OutputSignal signal);
    OutputSignal getOutputSignal();

    std::optional<SimulatedAudioDevice> findAudioDevice (ObjectId object);

    //==============================================================================
    /** Power changes run one after another on a thread of the machine's own, as the system's
        do; these calls only queue them. A wake ends the wait of a sleep still waiting for its
        allowance: the sleep goes ahead and the wake follows at once. */
    void querySleep();
    void sleep();
    void wake();
    void waitForPowerChanges();

    bool isAsleep();
    bool isWaitingForPowerChange();

    /** Power changes that went ahead with every client's allowance, and those that timed out; a
        wait that a wake cut short is neither. */
    int getAllowedPowerChanges();
    int getTimedOutPowerChanges();

    //==============================================================================
    double getClockSeconds();

private:
    struct Change
    {
        ObjectId object;
        std::vector<PropertyAddress> addresses;
    };

    struct Pending
    {
        double dueSeconds;
        SimulatedAudioDevice device;
    };

    Status read (ObjectId object, const PropertyAddress& address, PropertyValue& value);
    Status write (ObjectId object, const PropertyAddress& address, const PropertyValue& value);
    Status writeRate (SimulatedAudioDevice& device, ObjectId object, double rate, std::vector<Change>& changes);
    Status writeVolume (SimulatedAudioDevice& device, ObjectId object, std::uint32_t channel, float decibels, std::vector<Change>& changes);
    ObjectId insertDevice (const SimulatedAudioDevice& device);
    SimulatedAudioDevice* find (ObjectId object);
    void notifyChanges (const std::vector<Change>& changes);
    void runPowerChange (PowerMessage message);
    void queuePowerWork (std::function<void()> work, bool endsEarlierWaits);
    void doPowerWork();

    const Options options;

    std::mutex lock;
    std::map<ObjectId, SimulatedAudioDevice> devices;
    ObjectId nextObjectId = 40;
    std::vector<Pending> pending;
    std::map<std::uint64_t, UsbDevice> usbDevices;
    std::uint64_t nextBusId = 1;
    double clockSeconds = 0.0;

    std::condition_variable powerChanged;
    PowerAllowances allowances;
    std::deque<std::function<void()>> powerWork;
    std::uint64_t queuedPowerWork = 0, startedPowerWork = 0, lastWake = 0; // in queueing order
    std::intptr_t nextRequestId = 1;
    bool asleep = false, stopping = false;
    OutputSignal outputSignal = OutputSignal::silence;
    int allowedPowerChanges = 0, timedOutPowerChanges = 0;
    std::thread powerThread;
};
} // namespace platform
