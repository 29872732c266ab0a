/*
 * Checks the output levels from end to end. The first tests read them straight from a simulated
 * machine, for a tone at several volumes, for silence, sleep and music. The later ones put the
 * machine under the platform calls and watch the byte that the platform keeps up to date for a
 * channel, and the listener it tells when a channel goes from silence to sound. Those updates come
 * from a poller, so the tests wait for a value with a time limit and do not expect it at once.
 */
#include "platform/OutputLevels.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
struct LevelCase
{
    const char* what;
    float decibels;
    bool muted;
    std::int8_t raw;
};

class AFullScaleTone : public ::testing::TestWithParam<LevelCase>
{
protected:
    AFullScaleTone()
    {
        machine.setOutputSignal (platform::OutputSignal::tone);
    }

    platform::SimulatedMachine machine;
    // Initialised after the machine above it, which must exist before a device can be added.
    platform::ObjectId pelvano = machine.addAudioDevice (platform::pelvanoAudioDevice());
};

TEST_P (AFullScaleTone, ReadsAsThePeakAfterVolumeAndMute)
{
    // Channels count from 1 and the levels from 0, so channel 2 is read at index 1.
    machine.setOutputVolumeDb (pelvano, 2, GetParam().decibels);
    machine.setMute (pelvano, GetParam().muted);
    std::vector<std::int8_t> levels;

    ASSERT_EQ (machine.getOutputLevels (pelvano, levels), kAudioHardwareNoError);
    ASSERT_EQ (levels.size(), 8u);
    EXPECT_EQ (levels[1], GetParam().raw);
    // Channel 1 keeps its own volume and stays at full level whatever channel 2 is set to. Mute
    // silences the whole device.
    EXPECT_EQ (levels[0], GetParam().muted ? 0 : 123);
}

// Full scale reads as 123, and the volume scales it by 10^(dB/20). At -6 dB that is 123 x 0.501 =
// 61.6, read as 62; at -20 dB it is 12.3, read as 12; at -63.5 dB it is about 0.08, read as 0.
INSTANTIATE_TEST_SUITE_P (OutputLevels, AFullScaleTone,
                          ::testing::Values (LevelCase { "full", 0.0f, false, 123 },
                                             LevelCase { "minus6", -6.0f, false, 62 },
                                             LevelCase { "minus20", -20.0f, false, 12 },
                                             LevelCase { "floor", -63.5f, false, 0 },
                                             LevelCase { "muted", 0.0f, true, 0 }),
                          [] (const auto& info)
                          { return std::string (info.param.what); });

TEST (OutputLevels, SilenceAndASleepingMachineReadAsZero)
{
    platform::SimulatedMachine machine ({ false, 1000 });
    const auto pelvano = machine.addAudioDevice (platform::pelvanoAudioDevice());
    std::vector<std::int8_t> levels;

    machine.getOutputLevels (pelvano, levels);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0));

    // With the tone on, a zero can come only from the sleep. The wait makes sure that the sleep
    // has taken effect before the levels are read.
    machine.setOutputSignal (platform::OutputSignal::tone);
    machine.sleep();
    machine.waitForPowerChanges();
    machine.getOutputLevels (pelvano, levels);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0));
}

TEST (OutputLevels, MusicMovesEveryChannel)
{
    platform::SimulatedMachine machine;
    const auto pelvano = machine.addAudioDevice (platform::pelvanoAudioDevice());
    machine.setOutputSignal (platform::OutputSignal::music);

    std::vector<std::vector<std::int8_t>> seen;
    std::vector<std::int8_t> levels;

    // Long enough for every channel's beat to come round.
    for (int i = 0; i < 20; ++i)
    {
        // Twenty readings 40 ms apart cover about 0.8 s.
        machine.getOutputLevels (pelvano, levels);
        seen.push_back (levels);
        juce::Thread::sleep (40);
    }

    for (std::size_t channel = 0; channel < 8; ++channel)
    {
        // Compares whole readings by this one channel, so each channel is judged by its own
        // quietest and loudest moment. A channel that stood still would have both equal and fail.
        auto [lowest, highest] = std::minmax_element (seen.begin(), seen.end(), [channel] (const auto& a, const auto& b)
                                                      { return a[channel] < b[channel]; });
        EXPECT_LT ((*lowest)[channel], (*highest)[channel]) << "channel " << channel + 1;
    }
}

// Puts a machine that plays a tone under the platform calls, and takes it away again so that the
// next test does not find it there.
class LevelSources : public ::testing::Test
{
protected:
    LevelSources()
    {
        machine->setOutputSignal (platform::OutputSignal::tone);
        platform::setMachine (machine);
    }

    ~LevelSources() override { platform::setMachine (nullptr); }

    // The byte is written by another thread, hence the atomic load. Gives up after 10 s and
    // returns false, so a value that never comes fails the test without hanging it.
    static bool waitForByte (const std::int8_t* source, std::int8_t expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (__atomic_load_n (source, __ATOMIC_RELAXED) != expected)
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }

    std::shared_ptr<platform::SimulatedMachine> machine = std::make_shared<platform::SimulatedMachine>();
    platform::ObjectId pelvano = machine->addAudioDevice (platform::pelvanoAudioDevice());
};

TEST_F (LevelSources, FollowTheChannelAndFallToZeroWhenTheDeviceGoes)
{
    const auto* source = platform::getOutputLevelSource (pelvano, 3);
    ASSERT_NE (source, nullptr);
    // Asking again for the same channel gives the same address, so a caller may ask as often as it
    // likes.
    EXPECT_EQ (platform::getOutputLevelSource (pelvano, 3), source);
    EXPECT_TRUE (waitForByte (source, 123));

    machine->setOutputVolumeDb (pelvano, 3, -20.0f);
    EXPECT_TRUE (waitForByte (source, 12));

    // The address must stay readable after its device has gone; it then reads as silence.
    machine->removeAudioDevice (pelvano);
    EXPECT_TRUE (waitForByte (source, 0));
}

TEST_F (LevelSources, AreNullForChannelsOrDevicesThatDoNotExist)
{
    // Channels run from 1 to 8, so 0 and 9 are the nearest numbers outside on either side.
    EXPECT_EQ (platform::getOutputLevelSource (pelvano, 0), nullptr);
    EXPECT_EQ (platform::getOutputLevelSource (pelvano, 9), nullptr);
    EXPECT_EQ (platform::getOutputLevelSource (pelvano + 100, 1), nullptr);
}
/** Counts the platform's tellings that a channel began to sound. */
struct SoundBeginnings final : platform::OutputSoundListener
{
    void outputSoundBegan() override { ++count; }

    // Waits until the count reaches the expected number, then asks for exactly that number, so one
    // call too many fails as well.
    bool waitForCount (int expected) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (count.load() < expected && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        return count.load() == expected;
    }

    std::atomic<int> count { 0 };
};

class LevelSourcesAtSilence : public LevelSources
{
protected:
    // The base class has already started the tone. It is silenced before the source is asked for
    // and the listener added, so that the count starts from silence.
    LevelSourcesAtSilence()
    {
        machine->setOutputSignal (platform::OutputSignal::silence);
        source = platform::getOutputLevelSource (pelvano, 2);
        platform::addOutputSoundListener (beginnings);
    }

    // Runs before the base class takes the machine away and before the counter is destroyed, so
    // the platform is not left holding a listener that is gone.
    ~LevelSourcesAtSilence() override { platform::removeOutputSoundListener (beginnings); }

    // Longer than a few of the poller's periods.
    static void letThePollerRun() { juce::Thread::sleep (5 * platform::LevelPoller::periodMs); }

    const std::int8_t* source = nullptr;
    SoundBeginnings beginnings;
};

TEST_F (LevelSourcesAtSilence, TellTheListenerOnceEachTimeSoundBeginsAfterSilence)
{
    ASSERT_NE (source, nullptr);

    for (auto round = 1; round <= 2; ++round)
    {
        machine->setOutputSignal (platform::OutputSignal::tone);
        ASSERT_TRUE (waitForByte (source, 123));
        EXPECT_TRUE (beginnings.waitForCount (round)) << "round " << round;

        // Gives the poller several more rounds in which a steady tone could wrongly be counted
        // again.
        letThePollerRun();
        EXPECT_EQ (beginnings.count.load(), round) << "a steady sound begins nothing";

        machine->setOutputSignal (platform::OutputSignal::silence);
        ASSERT_TRUE (waitForByte (source, 0));
    }
}

TEST_F (LevelSourcesAtSilence, TellTheListenerWhenOneChannelBeginsBesideAnotherThatSounds)
{
    // At -63.5 dB channel 2 reads 0 even while the tone plays. The other channels begin first and
    // bring the count to 1; raising channel 2 then brings it to 2, although the device was already
    // sounding.
    machine->setOutputVolumeDb (pelvano, 2, -63.5f);
    machine->setOutputSignal (platform::OutputSignal::tone);
    ASSERT_TRUE (beginnings.waitForCount (1));
    ASSERT_EQ (__atomic_load_n (source, __ATOMIC_RELAXED), 0);

    machine->setOutputVolumeDb (pelvano, 2, 0.0f);
    ASSERT_TRUE (waitForByte (source, 123));
    EXPECT_TRUE (beginnings.waitForCount (2));
}

TEST_F (LevelSourcesAtSilence, NeverTellAListenerOnceItIsRemoved)
{
    // The destructor removes the same listener once more, so removing one that is no longer
    // registered has to be allowed.
    platform::removeOutputSoundListener (beginnings);

    machine->setOutputSignal (platform::OutputSignal::tone);
    ASSERT_TRUE (waitForByte (source, 123));
    // The byte has already changed, so this leaves time for a call that comes late.
    letThePollerRun();

    EXPECT_EQ (beginnings.count.load(), 0);
}
} // namespace
