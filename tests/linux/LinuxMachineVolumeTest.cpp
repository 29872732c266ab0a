#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"

#include <cmath>

namespace
{
class LinuxMachineVolume : public LinuxRigTest
{
protected:
    void SetUp() override
    {
        LinuxRigTest::SetUp();
        startMachine();
        pelvano = findDevice ("Pelvano");
        ASSERT_NE (pelvano, 0u);
    }

    /** The volume changes reported for the Pelvano, each as the channel it named. */
    std::vector<std::uint32_t> reportedChannels() const
    {
        std::vector<std::uint32_t> channels;

        for (const auto& change : recorder.changesOf (pelvano, kAudioDevicePropertyVolumeDecibels))
        {
            EXPECT_EQ (change.addresses.size(), 2u);
            EXPECT_EQ (change.addresses.front().selector, kAudioDevicePropertyVolumeScalar);
            EXPECT_EQ (change.addresses.front().scope, kAudioObjectPropertyScopeOutput);
            channels.push_back (change.addresses.front().element);
        }

        return channels;
    }

    platform::ObjectId pelvano = 0;
};

TEST_F (LinuxMachineVolume, ReadsEveryChannelAtTheTopOfTheControlsOwnRange)
{
    for (std::uint32_t channel = 1; channel <= 8; ++channel)
    {
        EXPECT_EQ (readDecibels (pelvano, channel), 0.0f) << channel;
        EXPECT_EQ (readScalar (pelvano, channel), 1.0f) << channel;
    }
}

TEST_F (LinuxMachineVolume, WritesOneChannelInDbAndReportsItAsScalarAndDb)
{
    ASSERT_EQ (writeDecibels (pelvano, 5, -20.0f), 0);

    EXPECT_TRUE (waitForAmixerDb (5, -20.0f));
    EXPECT_EQ (alsa.readDb ("pelvano", 3), 0.0f) << "the channel beside it stays";
    EXPECT_EQ (readDecibels (pelvano, 5), -20.0f);
    EXPECT_FLOAT_EQ (readScalar (pelvano, 5), 76.0f / 96.0f);
    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 5 });
}

TEST_F (LinuxMachineVolume, WritingTheVolumeAChannelHasChangesNothingAndReportsNothing)
{
    ASSERT_EQ (writeDecibels (pelvano, 2, 0.0f), 0);
    ASSERT_EQ (writeDecibels (pelvano, 2, -6.0f), 0);
    ASSERT_EQ (writeDecibels (pelvano, 2, -6.0f), 0);

    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 2 });
}

TEST_F (LinuxMachineVolume, PutsAWriteOnTheNearestStepOfTheControlWithinItsRange)
{
    struct Case
    {
        float written, expected;
    };

    const Case cases[] { { -20.3f, -20.5f }, { -20.2f, -20.0f }, { -63.5f, -63.5f }, { -200.0f, -96.0f }, { 6.0f, 0.0f } };

    for (const auto& c : cases)
    {
        ASSERT_EQ (writeDecibels (pelvano, 1, c.written), 0) << c.written;
        EXPECT_EQ (readDecibels (pelvano, 1), c.expected) << c.written;
        EXPECT_EQ (alsa.readDb ("pelvano", 0), c.expected) << c.written;
    }
}

TEST_F (LinuxMachineVolume, TakesAScalarAsAPositionLinearInDbOverTheRange)
{
    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 4, 0.5f), 0);
    EXPECT_EQ (alsa.readDb ("pelvano", 3), -48.0f);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 4, 0.0f), 0);
    EXPECT_EQ (alsa.readDb ("pelvano", 3), -96.0f);
}

TEST_F (LinuxMachineVolume, RefusesValuesThatAreNoVolume)
{
    EXPECT_EQ (writeDecibels (pelvano, 1, NAN), kAudioHardwareIllegalOperationError);
    EXPECT_EQ (write (pelvano, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 1, 3.0), kAudioHardwareIllegalOperationError);
    EXPECT_EQ (writeDecibels (pelvano, 9, -6.0f), kAudioHardwareUnknownPropertyError);
    EXPECT_EQ (alsa.readDb ("pelvano", 0), 0.0f);
    EXPECT_TRUE (reportedChannels().empty());
}

TEST_F (LinuxMachineVolume, ReportsTheChannelAnotherProgramChanges)
{
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,0dB,-12dB,0dB,0dB,0dB,0dB,0dB" }), 0);

    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! reportedChannels().empty(); }));
    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 3 });
    EXPECT_EQ (readDecibels (pelvano, 3), -12.0f);
}

TEST_F (LinuxMachineVolume, StartsAWriteFromWhatAnotherProgramJustChanged)
{
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,-30dB,0dB,0dB,0dB,0dB,0dB,0dB" }), 0);
    ASSERT_EQ (writeDecibels (pelvano, 1, -10.0f), 0);

    EXPECT_EQ (alsa.readDb ("pelvano", 0), -10.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 1), -30.0f) << "the write must not put back the value from before";
    EXPECT_TRUE (recorder.waitFor ([this]
                                   {
                                       const auto channels = reportedChannels();
                                       return std::count (channels.begin(), channels.end(), 2u) == 1 && std::count (channels.begin(), channels.end(), 1u) == 1; }));
}

TEST_F (LinuxMachineVolume, MutesThroughThePlaybackSwitch)
{
    platform::PropertyValue value;
    ASSERT_EQ (read (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 0u);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);

    EXPECT_EQ (alsa.readSwitch ("pelvano"), false);
    ASSERT_EQ (read (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 1u);
    EXPECT_EQ (recorder.changesOf (pelvano, kAudioDevicePropertyMute).size(), 1u);
}

TEST_F (LinuxMachineVolume, ReportsTheMuteAnotherProgramSets)
{
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "mute" }), 0);

    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! recorder.changesOf (pelvano, kAudioDevicePropertyMute).empty(); }));
    EXPECT_TRUE (reportedChannels().empty());
}

//==============================================================================
/** The other layouts a card's mixer may have. */
class LinuxMachineMixerLayout : public LinuxRigTest,
                                public ::testing::WithParamInterface<AlsaRig::PelvanoLayout>
{
protected:
    LinuxMachineMixerLayout() :
        LinuxRigTest (GetParam()) {}
};

TEST_P (LinuxMachineMixerLayout, ReadsAndWritesEachOutputOnItsOwnChannel)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    const auto neighbour = readDecibels (pelvano, 7);
    ASSERT_EQ (writeDecibels (pelvano, 6, -30.0f), 0);

    EXPECT_EQ (readDecibels (pelvano, 6), -30.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 5), -30.0f);
    EXPECT_EQ (readDecibels (pelvano, 7), neighbour);
    EXPECT_EQ (writeDecibels (pelvano, 9, -30.0f), kAudioHardwareUnknownPropertyError);
}

TEST_P (LinuxMachineMixerLayout, SpreadsTheScalarOverTheAudibleRange)
{
    const auto layout = GetParam();
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);

    // A scale whose lowest step mutes is heard from the step above it.
    const auto lowest = (float) (layout.minimumDbHundredths + (layout.lowestStepMutes ? layout.stepDbHundredths : 0)) / 100.0f;
    const auto highest = (float) (layout.minimumDbHundredths + layout.steps * layout.stepDbHundredths) / 100.0f;

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 2, 0.0f), 0);
    EXPECT_EQ (readDecibels (pelvano, 2), lowest);
    EXPECT_EQ (readScalar (pelvano, 2), 0.0f);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 2, 1.0f), 0);
    EXPECT_EQ (readDecibels (pelvano, 2), highest);
}

INSTANTIATE_TEST_SUITE_P (Layouts, LinuxMachineMixerLayout,
                          ::testing::Values (AlsaRig::PelvanoLayout { true, -9600, 50, 192, false },
                                             AlsaRig::PelvanoLayout { false, -6000, 100, 66, false },
                                             AlsaRig::PelvanoLayout { false, -10000, 50, 200, true }),
                          [] (const ::testing::TestParamInfo<AlsaRig::PelvanoLayout>& info)
                          {
    const auto& layout = info.param;
    return std::string (layout.perOutput ? "OneControlPerOutput" : "OneControlForAllOutputs") + (layout.lowestStepMutes ? "WhoseLowestStepMutes" : "") + (layout.stepDbHundredths != 50 ? "InWholeDbUpTo6dB" : "");
});
} // namespace
