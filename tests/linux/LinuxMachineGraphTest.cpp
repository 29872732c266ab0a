/*
 * Drives the machine with a scripted audio graph, or with none, and checks what it answers for
 * sample rate, output levels, volume, mute and a pending restore. Tests read and write properties
 * by device id, while the graph is asked by the card's uid and counts its channels from 0. The
 * machine takes ownership of the graph at the start, so a test that needs it later keeps a plain
 * reference or pointer. Changes the machine reports are looked up in the recorder.
 */
#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"
#include "support/ScriptedGraph.h"

#include <future>

namespace
{
class LinuxMachineRate : public LinuxRigTest
{
protected:
    platform::Status readRate (platform::ObjectId object, double& rate)
    {
        platform::PropertyValue value;
        const auto status = read (object, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementMain, value);
        // std::get throws on a value of another type, so the rate is unpacked after a good read
        // alone; a failed one leaves 0.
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

    // Two channels of 16 bits make 4 bytes a frame, and one frame a packet makes 4 bytes a packet.
    // The format carries a rate to set, so it meets the same refusal as the rate itself.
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
    // The move below hands over the pointer, not the object, so this reference stays good for as
    // long as the machine keeps the graph.
    auto& scripted = *graph;
    scripted.rate = 48000.0;
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 48000.0);

    EXPECT_EQ (writeRate (pelvano, 96000.0), 0);
    EXPECT_EQ (writeRate (pelvano, 22050.0), kAudioDeviceUnsupportedFormatError);

    // Both requests must have reached the graph, the refused one too: the graph decides which
    // rates it takes, and its no becomes the unsupported format status.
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

    // Looked up without a wait, so the machine must have reported the change by the time forceRate
    // returns.
    const auto changes = recorder.changesOf (pelvano, kAudioDevicePropertyNominalSampleRate);
    ASSERT_EQ (changes.size(), 1u);
    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 192000.0);
}

TEST_F (LinuxMachineRate, StartsWithoutWaitingForItsGraphAndTakesItUpOnceItIsConnected)
{
    // Holds the connection back until the test lets go. Should an assertion end the test first,
    // the promise's destruction makes the future ready too, so the connector does not wait for
    // ever. The future is shared because a lambda holding a plain one could not be copied.
    std::promise<void> released;
    auto connecting = released.get_future().share();
    startMachine ([connecting]
                  {
                      connecting.wait();
                      auto graph = std::make_unique<ScriptedGraph>();
                      graph->rate = 44100.0;
                      return std::unique_ptr<platform::AudioGraph> (std::move (graph)); });
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    double rate = 0.0;
    EXPECT_EQ (readRate (pelvano, rate), kAudioHardwareNotRunningError) << "answers as without a graph meanwhile";

    released.set_value();

    // The graph is taken up on its own time, so the reported change is the signal that the rate
    // can be read.
    EXPECT_TRUE (recorder.waitFor ([this, pelvano]
                                   { return ! recorder.changesOf (pelvano, kAudioDevicePropertyNominalSampleRate).empty(); }));
    EXPECT_EQ (readRate (pelvano, rate), 0);
    EXPECT_EQ (rate, 44100.0);
}

TEST_F (LinuxMachineRate, StaysWithoutAGraphWhenTheConnectionFindsNone)
{
    // Owned by the lambda as well as the test, so it lives as long as either needs it, and atomic
    // because the test polls it while the connector may be setting it.
    auto tried = std::make_shared<std::atomic<bool>> (false);
    startMachine ([tried]
                  {
                      *tried = true;
                      return std::unique_ptr<platform::AudioGraph>(); });
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);
    ASSERT_TRUE (recorder.waitFor ([tried]
                                   { return tried->load(); }));

    EXPECT_EQ (writeRate (pelvano, 48000.0), kAudioHardwareUnsupportedOperationError);
    EXPECT_EQ (writeDecibels (pelvano, 1, -3.0f), 0);
    EXPECT_TRUE (recorder.changesOf (pelvano, kAudioDevicePropertyNominalSampleRate).empty());
}

//==============================================================================
using LinuxMachineLevels = LinuxMachineRate;

TEST_F (LinuxMachineLevels, ReadSilenceWithoutAGraph)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    // Starts with a stale entry: the call must replace the contents, giving 8 zeros and not adding
    // to the 5.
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
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    // A level is the peak times the card's gain on a scale where 1.0 gives 123, rounded. Element 2
    // at -20 dB is a tenth, 12.3, so 12; element 3 at -63.5 dB falls below a half, so 0; the last
    // has a peak of 0.5, 61.5, so 62. Elements count from 1, the levels from 0.
    EXPECT_EQ (levels, (std::vector<std::int8_t> { 123, 12, 0, 123, 123, 123, 123, 62 }));

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0));
}

TEST_F (LinuxMachineLevels, KeepTheSoftwareVolumeTheGraphHearsAlready)
{
    auto graph = std::make_unique<ScriptedGraph>();
    graph->peaks = std::vector<float> (8, 0.5f);
    graph->softwareVolume = std::make_shared<ScriptedVolume>();
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    // The card has a volume of its own, which the graph's does not replace: the output gets both.
    EXPECT_EQ (readDecibels (pelvano, 1), -6.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 0), 0.0f);

    // The graph's peaks already include its software volume, so 0.5 gives 62 as it stands. Taking
    // the -6 dB off once more would give about 31.
    std::vector<std::int8_t> levels;
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 62));
}

//==============================================================================
/** A Pelvano whose card has its switch but no volume: the graph's software volume stands in. */
class LinuxMachineSoftwareVolume : public LinuxRigTest
{
protected:
    LinuxMachineSoftwareVolume() :
        LinuxRigTest (withoutVolume()) {}

    // Static because it is called for the base's constructor argument, before this class's own
    // members exist.
    static AlsaRig::PelvanoLayout withoutVolume()
    {
        AlsaRig::PelvanoLayout layout;
        layout.hasVolume = false;
        return layout;
    }

    void SetUp() override
    {
        LinuxRigTest::SetUp();
        auto graph = std::make_unique<ScriptedGraph>();
        graph->softwareVolume = std::make_shared<ScriptedVolume>();
        graph->peaks = std::vector<float> (8, 1.0f);
        // Kept before the move empties the unique_ptr; the machine owns the graph from then on.
        scripted = graph.get();
        startMachine (std::move (graph));
        pelvano = findDevice ("Pelvano");
        ASSERT_NE (pelvano, 0u);
    }

    ScriptedGraph* scripted = nullptr;
    platform::ObjectId pelvano = 0;
};

TEST_F (LinuxMachineSoftwareVolume, ReadsAndWritesTheChannelsThroughTheGraph)
{
    EXPECT_EQ (readDecibels (pelvano, 3), -6.0f);
    // In a range from -96 to 0 dB, -6 lies at (-6 + 96) / 96 = 0.9375.
    EXPECT_FLOAT_EQ (readScalar (pelvano, 3), 90.0f / 96.0f);

    ASSERT_EQ (writeDecibels (pelvano, 3, -12.0f), 0);

    // Element 3 is the graph's channel 2, as elements count from 1.
    EXPECT_EQ (*scripted->softwareVolume->getDb (2), -12.0f);
    EXPECT_EQ (recorder.changesOf (pelvano, kAudioDevicePropertyVolumeDecibels).size(), 1u);
}

TEST_F (LinuxMachineSoftwareVolume, ReportsAChannelAnotherProgramChangesInTheGraph)
{
    scripted->changeVolume ("alsa:/devices/1-1/card7", 6, -40.0f);

    const auto changes = recorder.changesOf (pelvano, kAudioDevicePropertyVolumeDecibels);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes.front().addresses.front().element, 7u);
    EXPECT_EQ (readDecibels (pelvano, 7), -40.0f);
}

TEST_F (LinuxMachineSoftwareVolume, KeepsTheCardsOwnSwitchAsTheMute)
{
    ASSERT_EQ (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);

    // Mute goes to the card's switch even though volume goes to the graph, so the software volume
    // must stay unmuted.
    EXPECT_EQ (alsa.readSwitch ("pelvano"), false);
    EXPECT_FALSE (scripted->softwareVolume->muted);

    std::vector<std::int8_t> levels;
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0)) << "the switch acts after the graph hears the stream";
}
} // namespace

namespace
{
using LinuxMachineRestorePending = LinuxRigTest;

TEST_F (LinuxMachineRestorePending, TellsARestoreIsToComeWhileTheGraphHasNoSinkForTheCard)
{
    auto graph = std::make_unique<ScriptedGraph>();
    auto& scripted = *graph;
    scripted.awaitingSink = true;
    startMachine (std::move (graph));
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    platform::PropertyValue value;
    ASSERT_EQ (read (pelvano, kQuorDevicePropertyRestorePending, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 1u);

    {
        // The machine has the graph by now, so the flag is changed under the lock. The block ends
        // before the next read, in which the machine may ask the graph on this same thread and
        // need that lock.
        const std::lock_guard<std::mutex> guard (scripted.lock);
        scripted.awaitingSink = false;
    }

    ASSERT_EQ (read (pelvano, kQuorDevicePropertyRestorePending, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 0u);
}

TEST_F (LinuxMachineRestorePending, WithoutAGraphTellsNoneIsToCome)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    platform::PropertyValue value;
    ASSERT_EQ (read (pelvano, kQuorDevicePropertyRestorePending, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 0u);
}
} // namespace
