/*
 * Checks the machine's sample rate and output levels against a small scripted graph defined here,
 * and without one. The graph answers from fields the test sets, notes the rates it is asked to
 * set, and can tell its listener of a forced rate. One lock guards those fields, since the machine
 * may call in while a test runs. The tests set them freely before handing the graph over and take
 * the lock to look at them afterwards.
 */
#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"

namespace
{
/** A graph as the machine sees one through its seam: a rate it drives the cards at, the rates
    it takes, and what the cards play. */
class ScriptedGraph final : public platform::AudioGraph
{
public:
    void setListener (Listener* listenerToUse) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        listener = listenerToUse;
    }

    std::optional<double> getRate (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return rate;
    }

    bool setRate (const platform::AlsaCardIdentity& card, double newRate) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Refused requests are noted too, so a test can tell a rate the graph turned down from one
        // that never reached it. A rate taken leaves the one getRate answers unchanged.
        ratesAsked.push_back ({ card.uid, newRate });
        return newRate == 96000.0;
    }

    // No software volume, so the card's own is the one in play.
    std::shared_ptr<platform::OutputVolume> getSoftwareVolume (const platform::AlsaCardIdentity&) override { return nullptr; }

    std::optional<std::vector<float>> getPeaks (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return peaks;
    }

    /** Another program forces the graph's rate. */
    void forceRate (const std::string& uid, double newRate)
    {
        // The rate is stored before the listener is told, so a read made from the callback sees
        // the new one. The call comes after the lock is released, because the listener may ask
        // getRate, which takes the same lock, and a std::mutex locked twice by one thread can
        // deadlock. Needs the machine to have set its listener.
        Listener* toTell = nullptr;

        {
            const std::lock_guard<std::mutex> guard (lock);
            rate = newRate;
            toTell = listener;
        }

        toTell->graphRateChanged (uid);
    }

    // Public so that a test can hold it while it looks at ratesAsked.
    std::mutex lock;
    Listener* listener = nullptr;
    // Empty until a test sets or forces one; the one value answers for whichever card is asked.
    std::optional<double> rate;
    std::vector<std::pair<std::string, double>> ratesAsked;
    std::optional<std::vector<float>> peaks;
};

class LinuxMachineRate : public LinuxRigTest
{
protected:
    platform::Status readRate (platform::ObjectId object, double& rate)
    {
        platform::PropertyValue value;
        const auto status = read (object, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain, value);
        rate = status == 0 ? std::get<double> (value) : 0.0;
        return status;
    }

    platform::Status writeRate (platform::ObjectId object, double rate)
    {
        return write (object, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain, rate);
    }
};

TEST_F (LinuxMachineRate, WithoutAGraphHasNoRateWhileNoStreamRunsAndRefusesToSetOne)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    double rate = -1.0;
    EXPECT_EQ (readRate (pelvano, rate), kAudioHardwareNotRunningError);
    EXPECT_EQ (writeRate (pelvano, 96000.0), kAudioHardwareUnsupportedOperationError);

    const platform::StreamFormat format32k { 32000.0, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 4, 1, 4, 2, 16 };
    EXPECT_EQ (write (pelvano, kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain, format32k), kAudioHardwareUnsupportedOperationError);
}

TEST_F (LinuxMachineRate, WithoutAGraphReadsTheRateOfTheStreamTheKernelRuns)
{
    usb.showRunningStream (AlsaRig::pelvanoCardIndex, 88200);
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 88200.0);

    platform::PropertyValue value;
    ASSERT_EQ (read (pelvano, kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<platform::StreamFormat> (value).sampleRate, 88200.0);
    EXPECT_EQ (std::get<platform::StreamFormat> (value).formatId, kAudioFormatLinearPCM);
}

TEST_F (LinuxMachineRate, TakesTheRateFromTheGraphAndHandsItTheRatesToSet)
{
    auto graph = std::make_unique<ScriptedGraph>();
    auto& scripted = *graph;
    scripted.rate = 48000.0;
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 48000.0);

    EXPECT_EQ (writeRate (pelvano, 96000.0), 0);
    // This graph takes 96000 alone, so 22050 comes back refused while still counting as the second
    // request below.
    EXPECT_EQ (writeRate (pelvano, 22050.0), kAudioDeviceUnsupportedFormatError);

    const std::lock_guard<std::mutex> guard (scripted.lock);
    ASSERT_EQ (scripted.ratesAsked.size(), 2u);
    EXPECT_EQ (scripted.ratesAsked[0], std::make_pair (std::string ("alsa:/devices/1-1/card7"), 96000.0));
}

TEST_F (LinuxMachineRate, ReportsARateTheGraphIsForcedTo)
{
    auto graph = std::make_unique<ScriptedGraph>();
    auto& scripted = *graph;
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    scripted.forceRate ("alsa:/devices/1-1/card7", 192000.0);

    const auto changes = recorder.changesOf (pelvano, kAudioDevicePropertyNominalSampleRate);
    ASSERT_EQ (changes.size(), 1u);
    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 192000.0);
}

//==============================================================================
using LinuxMachineLevels = LinuxMachineRate;

TEST_F (LinuxMachineLevels, ReadSilenceWithoutAGraph)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    // One stale entry, so that the call is seen to set the size as well: 8 zeros, not a 5 followed
    // by more.
    std::vector<std::int8_t> levels { 5 };
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0));
    EXPECT_EQ (machine->getOutputLevels (9999, levels), kAudioHardwareBadObjectError);
}

TEST_F (LinuxMachineLevels, ApplyTheCardsOwnVolumeAndMuteToWhatTheGraphHears)
{
    auto graph = std::make_unique<ScriptedGraph>();
    graph->peaks = std::vector<float> (8, 1.0f);
    (*graph->peaks)[7] = 0.5f;
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);
    ASSERT_EQ (writeDecibels (pelvano, 2, -20.0f), 0);
    ASSERT_EQ (writeDecibels (pelvano, 3, -63.5f), 0);

    std::vector<std::int8_t> levels;
    // Full scale gives 123 and the card's gain scales it: -20 dB is a tenth, 12.3, so 12, and
    // -63.5 dB rounds to 0. The last channel's peak of 0.5 gives 61.5, so 62.
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, (std::vector<std::int8_t> { 123, 12, 0, 123, 123, 123, 123, 62 }));

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);
    // The mute overrides the volumes: the graph still hears its peaks, but the levels must all
    // drop to 0.
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0));
}
} // namespace
