/*
 * Drives the machine's volume and mute properties on a rigged sound card and compares three views
 * of the outcome: what the property reads back, what the card holds (through `alsa`) and which
 * changes `recorder` was told of. A test writes through the property calls, or changes the card
 * from outside with amixer or the rig's setters, and then checks the other views. The
 * parameterised suite repeats this on a table of mixer layouts and adds a scripted graph node
 * whose own volume serves the outputs the card has no control for. Channels in the property calls
 * count from 1, while the rig's readers count from 0, so channel 5 in a write is index 4 on the
 * card.
 */
#include "platform/CoreAudio.h"
#include "support/LinuxRigTest.h"
#include "support/ScriptedGraph.h"
#include "support/StderrCapture.h"

#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

#include <cmath>

namespace
{
/** The volume changes reported for the device, each as the channel it named. */
std::vector<std::uint32_t> reportedChannelsOf (const MachineRecorder& recorder, platform::ObjectId device)
{
    std::vector<std::uint32_t> channels;

    // The changes are looked up by the decibel selector, yet each must name two addresses with the
    // scalar one first: one volume change is told in both units at once. The checks are EXPECT
    // because gtest's ASSERT cannot be used in a function that returns a value.
    for (const auto& change : recorder.changesOf (device, kAudioDevicePropertyVolumeDecibels))
    {
        EXPECT_EQ (change.addresses.size(), 2u);
        EXPECT_EQ (change.addresses.front().selector, kAudioDevicePropertyVolumeScalar);
        EXPECT_EQ (change.addresses.front().scope, kAudioObjectPropertyScopeOutput);
        channels.push_back (change.addresses.front().element);
    }

    return channels;
}

class LinuxMachineVolume : public LinuxRigTest
{
protected:
    void SetUp() override
    {
        // The rig has to stand before the machine starts, and the machine has to run before the
        // device can be looked up. An id of 0 counts as not found, and the fatal check then keeps
        // the test body from running.
        LinuxRigTest::SetUp();
        startMachine();
        pelvano = findDevice ("Pelvano");
        ASSERT_NE (pelvano, 0u);
    }

    std::vector<std::uint32_t> reportedChannels() const { return reportedChannelsOf (recorder, pelvano); }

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
    // The scalar is linear in dB over the control's range of -96 to 0 dB: (-20 + 96) / 96 = 76 /
    // 96, about 0.79.
    EXPECT_FLOAT_EQ (readScalar (pelvano, 5), 76.0f / 96.0f);
    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 5 });
}

TEST_F (LinuxMachineVolume, WritingTheVolumeAChannelHasChangesNothingAndReportsNothing)
{
    // The first write equals the 0 dB the channel starts at and the third repeats the second, so
    // of the three successful writes just the middle one may be reported.
    ASSERT_EQ (writeDecibels (pelvano, 2, 0.0f), 0);
    ASSERT_EQ (writeDecibels (pelvano, 2, -6.0f), 0);
    ASSERT_EQ (writeDecibels (pelvano, 2, -6.0f), 0);

    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 2 });
}

TEST_F (LinuxMachineVolume, PutsAWriteOnTheNearestStepOfTheControlWithinItsRange)
{
    // What the test asks for, what the card then holds and what the property reads back. The last
    // two part below -63 dB: the card goes down to its lowest step at -96 dB while the property
    // reads its floor of -63.5 dB.
    struct Case
    {
        float written, onCard, readBack;
    };

    // The bottom of the panel's faders and below it are silence: the card's lowest step.
    const Case cases[] { { -20.3f, -20.5f, -20.5f }, { -20.2f, -20.0f, -20.0f }, { -63.0f, -63.0f, -63.0f }, { -63.5f, -96.0f, -63.5f }, { -200.0f, -96.0f, -63.5f }, { 6.0f, 0.0f, 0.0f } };

    // The cases run one after another on the same channel. -20.3 lies 0.2 from -20.5 and 0.3 from
    // -20.0, so it lands on -20.5, while -20.2 lands on -20.0. -63.0 is still an ordinary level,
    // -63.5 and -200 both become silence, and +6 is held at the top, 0 dB.
    for (const auto& c : cases)
    {
        ASSERT_EQ (writeDecibels (pelvano, 1, c.written), 0) << c.written;
        EXPECT_EQ (readDecibels (pelvano, 1), c.readBack) << c.written;
        EXPECT_EQ (alsa.readDb ("pelvano", 0), c.onCard) << c.written;
    }
}

TEST_F (LinuxMachineVolume, TakesAScalarAsAPositionLinearInDbOverTheRange)
{
    // Position 0.5 of a 96 dB range is -96 + 0.5 * 96 = -48 dB, and position 0 is the lowest step
    // itself. Channel 4 is index 3 on the card.
    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 4, 0.5f), 0);
    EXPECT_EQ (alsa.readDb ("pelvano", 3), -48.0f);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 4, 0.0f), 0);
    EXPECT_EQ (alsa.readDb ("pelvano", 3), -96.0f);
}

TEST_F (LinuxMachineVolume, RefusesValuesThatAreNoVolume)
{
    // NaN has no nearest step and cannot be held within a range, so it is refused as a value,
    // unlike +6 or -200 dB, which are moved into the range.
    EXPECT_EQ (writeDecibels (pelvano, 1, NAN), kAudioHardwareIllegalOperationError);
    // The literal is a double where the accepted writes pass a float: the value is refused for its
    // type, as 3 dB in a float would be clamped to the top.
    EXPECT_EQ (write (pelvano, kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeOutput, 1, 3.0), kAudioHardwareIllegalOperationError);
    // A channel past the eighth is a property the device does not have, which gives another error
    // than a bad value on a channel that exists.
    EXPECT_EQ (writeDecibels (pelvano, 9, -6.0f), kAudioHardwareUnknownPropertyError);
    EXPECT_EQ (alsa.readDb ("pelvano", 0), 0.0f);
    EXPECT_TRUE (reportedChannels().empty());
}

TEST_F (LinuxMachineVolume, ReportsTheChannelAnotherProgramChanges)
{
    // The list gives the channels in order. The third value alone differs from the 0 dB they start
    // at, so channel 3 is the one report expected.
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,0dB,-12dB,0dB,0dB,0dB,0dB,0dB" }), 0);

    // The change is made outside the machine, which learns of it in its own time, so the report
    // has to be waited for before the list is compared.
    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! reportedChannels().empty(); }));
    EXPECT_EQ (reportedChannels(), std::vector<std::uint32_t> { 3 });
    EXPECT_EQ (readDecibels (pelvano, 3), -12.0f);
}

TEST_F (LinuxMachineVolume, StartsAWriteFromWhatAnotherProgramJustChanged)
{
    // Nothing waits between the two changes, so the machine may not have heard of channel 2's -30
    // dB when it writes channel 1. The write must start from the card's present values: from
    // remembered ones it would lift channel 2 back to 0 dB.
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,-30dB,0dB,0dB,0dB,0dB,0dB,0dB" }), 0);
    ASSERT_EQ (writeDecibels (pelvano, 1, -10.0f), 0);

    EXPECT_EQ (alsa.readDb ("pelvano", 0), -10.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 1), -30.0f) << "the write must not put back the value from before";
    // Either report may come first, so the test counts channels instead of comparing a list: one
    // report for the outside change and one for the write.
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

    // The cast puts a 32-bit unsigned value into the property, the same type the reads take out
    // with std::get.
    ASSERT_EQ (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);

    // The switch has the opposite sense of the property: mute 1 is the playback switch off.
    EXPECT_EQ (alsa.readSwitch ("pelvano"), false);
    // Written in the output scope and read here in the global one: both scopes must answer with
    // the same state.
    ASSERT_EQ (read (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
    EXPECT_EQ (std::get<std::uint32_t> (value), 1u);
    EXPECT_EQ (recorder.changesOf (pelvano, kAudioDevicePropertyMute).size(), 1u);
}

TEST_F (LinuxMachineVolume, ReportsTheMuteAnotherProgramSets)
{
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "mute" }), 0);

    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return ! recorder.changesOf (pelvano, kAudioDevicePropertyMute).empty(); }));
    // Muting moves the switch and leaves the volume steps where they were, so no volume change may
    // come with it.
    EXPECT_TRUE (reportedChannels().empty());
}

TEST_F (LinuxMachineVolume, TellsOnceThatASeatSwitchTookTheCardAwayAndFailsItsWrites)
{
    // The capture has to begin before the first write that fails, or the one line it counts would
    // be missed.
    const StderrCapture captured;
    alsa.revokeWriteAccess ("pelvano");

    // Three kinds of write meet the same refusal: an ordinary level, the silent floor and the
    // mute. Each returns an error to its caller, but the three together print a single line.
    EXPECT_NE (writeDecibels (pelvano, 1, -20.0f), 0);
    EXPECT_NE (writeDecibels (pelvano, 2, -63.5f), 0);
    EXPECT_NE (write (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, (std::uint32_t) 1), 0);

    EXPECT_EQ (alsa.readDb ("pelvano", 0), 0.0f);
    EXPECT_EQ (readDecibels (pelvano, 1), 0.0f) << "reading still works";
    EXPECT_EQ (captured.countLines(), 1) << captured.getText();
    EXPECT_TRUE (captured.getText().contains ("Pelvano: no access to the sound devices")) << captured.getText();
}

/** Lowers the process's descriptor limit below what the mixer watch polls, from inside the
    first change the watch reports, so that its next poll fails. */
class DescriptorLimitOnFirstChange final : public platform::Machine::Observer
{
public:
    void audioPropertiesChanged (platform::ObjectId, const std::vector<platform::PropertyAddress>&) override
    {
        rlimit lowered {};
        ::getrlimit (RLIMIT_NOFILE, &lowered);
        // The limit was read first so that just the soft value changes and the hard one stays,
        // which lets the test raise it again without privileges. poll fails when it is given more
        // descriptors than the soft limit, so with 1 any poll on two or more fails.
        lowered.rlim_cur = 1;

        // The exchange returns the former value, so the first call alone lowers the limit, even if
        // several changes arrive at once. Later ones must not lower it again after the test has
        // restored it.
        if (! lowered_.exchange (true))
            ::setrlimit (RLIMIT_NOFILE, &lowered);
    }

    void usbDeviceAttached (const platform::UsbDevice&) override {}
    void usbDeviceDetached (const platform::UsbDevice&) override {}
    void powerMessageSent (platform::PowerMessage, std::intptr_t) override {}

    // Atomic because the test polls it while the callback may be running on another thread.
    std::atomic<bool> lowered_ { false };
};

TEST_F (LinuxMachineVolume, KeepsWatchingTheMixersAfterAFailedPoll)
{
    // The machine's start (its first listing, the arrivals it reports after) runs on threads of its
    // own: it must be over before the limit goes down for the whole process, the sanitizers' own
    // checks included.
    ASSERT_TRUE (recorder.waitFor ([this]
                                   { return ! recorder.getAttached().empty(); }));

    // Kept to put back later: the limit holds for the whole process, so the tests after this one
    // would inherit a lowered one.
    rlimit limit {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &limit), 0);
    DescriptorLimitOnFirstChange lowerer;
    machine->addObserver (lowerer);

    // The desk card changes through its state file, opened beforehand: nothing in this process
    // needs a new descriptor while the limit is down.
    const auto desk = ::open (alsa.getStateFile ("desk").getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE (desk, 0);
    // Ten steps below the top, written as a raw int over the first bytes of the state file.
    const int quieter = AlsaRig::pelvanoSteps - 10;
    // The result is checked only after the limit is back up. An ASSERT here would leave the test
    // with the process still limited and the observer still registered.
    const auto written = ::pwrite (desk, &quieter, sizeof (quieter), 0);
    // Not fatal, for the same reason: the clean-up below has to run. The pause after it gives the
    // watch time to run into the failing poll.
    EXPECT_TRUE (recorder.waitFor ([&]
                                   { return lowerer.lowered_.load(); }));
    ::usleep (300000);
    // The observer lives on this test's stack, so the machine has to let go of it before the test
    // ends.
    machine->removeObserver (lowerer);
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &limit), 0);
    ::close (desk);
    ASSERT_EQ (written, (ssize_t) sizeof (quieter));
    // The count so far, so that the wait below is met by a new report and not by an earlier one.
    const auto before = reportedChannels().size();

    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM", "0dB,-12dB" }), 0);
    EXPECT_TRUE (recorder.waitFor ([&]
                                   { return reportedChannels().size() > before; }))
        << "another program's change after the failed poll is still seen";
}

//==============================================================================
/** The Linux machine on each mixer shape the kernel's USB-audio driver makes, with a node in the
    graph whose own volume starts at unity, as a stock sink's does. */
class LinuxMachineMixerShape : public LinuxRigTest,
                               public ::testing::WithParamInterface<AlsaRig::PelvanoLayout>
{
protected:
    // The layout goes to the base class before the parameter interface is constructed, which works
    // because gtest's GetParam is static.
    LinuxMachineMixerShape() :
        LinuxRigTest (GetParam()) {}

    void SetUp() override
    {
        LinuxRigTest::SetUp();
        auto graph = std::make_unique<ScriptedGraph>();
        graph->softwareVolume = std::make_shared<ScriptedVolume>();
        graph->softwareVolume->decibels.assign (8, 0.0f);
        // Full-scale peaks on all eight channels: when a later test reads output levels of 0, they
        // come from the mute and not from a quiet signal.
        graph->peaks = std::vector<float> (8, 1.0f);
        // The plain pointer is taken before the graph is moved into the machine. It does not own
        // the graph and may be used only as long as the machine keeps it.
        scripted = graph.get();
        startMachine (std::move (graph));
        pelvano = findDevice ("Pelvano");
        ASSERT_NE (pelvano, 0u);
    }

    bool onCard (int output) const { return output < alsa.getLayout().outputChannels(); }

    // The output must be 0 to 7, one of the eight channels set up above, as the result is
    // dereferenced unchecked.
    float nodeDb (int output) const { return *scripted->softwareVolume->getDb ((std::uint32_t) output); }

    /** What an output (from 0) gets from the card and the node, as the rig holds it; a control
        without dB information counts through alsamixer's mapping. */
    float heardDb (int output) const
    {
        // The node and the card follow one another, so their gains add in dB: -10 in the node and
        // -20 on the card are heard as -30. An output the card has no control for gets the node's
        // volume alone.
        auto decibels = nodeDb (output);

        if (! onCard (output))
            return decibels;

        if (const auto onTheCard = alsa.readDb ("pelvano", output))
            return decibels + *onTheCard;

        // The level is 60 * log10 (step / steps): the top step gives 0 dB, half the steps about
        // -18 dB, and step 0 minus infinity, which is silence.
        const auto step = alsa.readStep ("pelvano", output).value_or (0);
        const auto& control = alsa.getLayout().controls.front();
        return decibels + 60.0f * std::log10 ((float) step / (float) control.steps);
    }

    std::vector<float> heardByEveryOutput() const
    {
        std::vector<float> heard;

        for (int output = 0; output < 8; ++output)
            heard.push_back (heardDb (output));

        return heard;
    }

    /** An output is silent: its control at the lowest step, and the node's channel at zero where
        that step is no mute. */
    bool isSilent (int output) const
    {
        // At the lowest step some controls cut the sound and others merely reach their smallest
        // gain. For the latter, and for outputs without a control on the card, the node has to be
        // at -96 dB or below as well.
        const auto first = alsa.getLayout().controls.front();
        const auto lowestMutes = onCard (output) && first.kind == AlsaRig::Control::Kind::decibelsLowestMutes;
        const auto nodeSilent = nodeDb (output) <= -96.0f;
        return onCard (output) ? alsa.isAtLowestStep ("pelvano", output) && (lowestMutes || nodeSilent) : nodeSilent;
    }

    // A failed read gives an empty optional, which equals neither 0 nor 1, so a wait for a mute
    // state goes on through it.
    std::optional<std::uint32_t> readMute()
    {
        platform::PropertyValue value;

        if (read (pelvano, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain, value) != 0)
            return std::nullopt;

        return std::get<std::uint32_t> (value);
    }

    ScriptedGraph* scripted = nullptr;
    platform::ObjectId pelvano = 0;
};

TEST_P (LinuxMachineMixerShape, GivesEveryOutputAChannelThatReadsWhatTheOutputGets)
{
    for (std::uint32_t output = 1; output <= 8; ++output)
        EXPECT_NEAR (readDecibels (pelvano, output), heardDb ((int) output - 1), 0.01f) << output;

    // The device has eight channels on every shape, however many the card itself controls, so the
    // ninth is unknown throughout.
    EXPECT_EQ (writeDecibels (pelvano, 9, -30.0f), kAudioHardwareUnknownPropertyError);
}

TEST_P (LinuxMachineMixerShape, WritesOneOutputAndLeavesEveryOtherAsItWas)
{
    for (const std::uint32_t output : { 1u, 3u, 6u, 8u })
    {
        // Taken anew each turn, since the outputs written in earlier turns stay at about -30 dB.
        auto before = heardByEveryOutput();
        ASSERT_EQ (writeDecibels (pelvano, output, -30.0f), 0) << output;
        const auto after = heardByEveryOutput();

        // Raw steps without dB information are coarse: about 1 dB apart here.
        EXPECT_NEAR (after[output - 1], -30.0f, 1.0f) << output;
        EXPECT_NEAR (readDecibels (pelvano, output), after[output - 1], 0.01f) << output;
        // With the written output's new level put into the old list, one exact comparison covers
        // the seven others.
        before[output - 1] = after[output - 1];
        EXPECT_EQ (after, before) << "only output " << output << " changed";
    }
}

TEST_P (LinuxMachineMixerShape, SilencesAMutedOutputOnTheCardAndInTheNodeWithoutASwitch)
{
    for (const std::uint32_t output : { 3u, 4u, 8u })
    {
        // The panel mutes by writing the bottom of its faders.
        ASSERT_EQ (writeDecibels (pelvano, output, -63.5f), 0) << output;

        EXPECT_TRUE (isSilent ((int) output - 1)) << output;
        EXPECT_EQ (readDecibels (pelvano, output), -63.5f) << output;
    }

    // Compared with a list of the same length that is all on, so a shape without switches passes
    // with two empty lists.
    EXPECT_EQ (alsa.readSwitches ("pelvano"), std::vector<bool> (alsa.readSwitches ("pelvano").size(), true)) << "no switch was touched";
    EXPECT_FALSE (isSilent (0));

    // Silencing may have lowered both the card's control and the node's channel. One write has to
    // bring back whichever was lowered, or the sum would stay far below -20 dB.
    ASSERT_EQ (writeDecibels (pelvano, 3, -20.0f), 0);
    EXPECT_NEAR (heardDb (2), -20.0f, 1.0f) << "unmuted, output 3 plays again";
}

TEST_P (LinuxMachineMixerShape, KeepsAMutedOutputAtTheFloorWhenAnotherProgramChangesAnother)
{
    ASSERT_EQ (writeDecibels (pelvano, 4, -63.5f), 0);
    const auto before = reportedChannelsOf (recorder, pelvano).size();

    // Another program puts the first output on raw step 1, a change that could lead the machine to
    // work out the other outputs afresh.
    ASSERT_TRUE (alsa.setStep ("pelvano", 0, 1));
    EXPECT_TRUE (recorder.waitFor ([&]
                                   { return reportedChannelsOf (recorder, pelvano).size() > before; }));

    EXPECT_EQ (readDecibels (pelvano, 4), -63.5f) << "a silenced output never reads as playing";
    const auto reported = reportedChannelsOf (recorder, pelvano);
    // The count starts at the reports that came after the outside change: output 4's own silencing
    // was reported before it.
    EXPECT_EQ (std::count (reported.begin() + (std::ptrdiff_t) before, reported.end(), 4u), 0);
    EXPECT_TRUE (isSilent (3));
}

TEST_P (LinuxMachineMixerShape, FollowsADesktopMuteAndUnmuteOfTheSwitches)
{
    // Output 2 is silenced by its volume before the switches move, so the two kinds of mute
    // overlap and must be undone separately.
    ASSERT_EQ (writeDecibels (pelvano, 2, -63.5f), 0);

    ASSERT_TRUE (alsa.setSwitches ("pelvano", false));
    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return readMute() == 1u; }));

    std::vector<std::int8_t> levels;
    ASSERT_EQ (machine->getOutputLevels (pelvano, levels), 0);
    EXPECT_EQ (levels, std::vector<std::int8_t> (8, 0)) << "the desktop's mute silences every output";

    ASSERT_TRUE (alsa.setSwitches ("pelvano", true));
    EXPECT_TRUE (recorder.waitFor ([this]
                                   { return readMute() == 0u; }));
    EXPECT_TRUE (isSilent (1)) << "the desktop's unmute leaves the panel's mute of output 2";
    EXPECT_EQ (readDecibels (pelvano, 2), -63.5f);
}

TEST_P (LinuxMachineMixerShape, TakesTheScalarFromTheLowestStepToTheTopOfTheRange)
{
    // The top of an output's own control, with the master at its top.
    auto top = 0.0f;

    // Adds the top of each control in the outputs' path, the master's included. Controls of
    // another kind add nothing, so a layout without any of the plain dB kind has its top at 0 dB.
    for (const auto& control : alsa.getLayout().controls)
        if (control.kind == AlsaRig::Control::Kind::decibels && control.role != AlsaRig::Control::Role::unrelated)
            top += control.decibelsAt (control.steps);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 2, 1.0f), 0);
    EXPECT_EQ (readScalar (pelvano, 2), 1.0f);
    EXPECT_NEAR (heardDb (1), top, 0.01f);

    ASSERT_EQ (write (pelvano, kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 2, 0.0f), 0);
    EXPECT_TRUE (alsa.isAtLowestStep ("pelvano", 1));
}

// The layout's name becomes part of the test's name, so gtest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (Shapes, LinuxMachineMixerShape, ::testing::ValuesIn (AlsaRig::mixerShapes()),
                          [] (const ::testing::TestParamInfo<AlsaRig::PelvanoLayout>& info)
                          { return info.param.name; });

//==============================================================================
/** A mono master of the outputs' name beside their eight-channel volume. */
class LinuxMachineMaster : public LinuxRigTest
{
protected:
    // The layout is picked by its place in the rig's table: reordering the table would change what
    // this fixture tests.
    LinuxMachineMaster() :
        LinuxRigTest (AlsaRig::mixerShapes()[1]) {}
};

TEST_F (LinuxMachineMaster, ShowsWhatTheOutputsGetBelowAMasterUnder0dB)
{
    startMachine();
    const auto pelvano = findDevice ("Pelvano");
    ASSERT_NE (pelvano, 0u);
    // The "--" ends amixer's options, so that "-10dB" is taken as a value and not as a switch.
    ASSERT_EQ (alsa.amixer ("pelvano", { "-q", "sset", "PCM,0", "--", "-10dB" }), 0);

    EXPECT_TRUE (recorder.waitFor ([&]
                                   { return readDecibels (pelvano, 8) == -10.0f; }));
    EXPECT_EQ (readDecibels (pelvano, 1), -10.0f);

    // A write gives the output what it asks and no other output more than it had.
    ASSERT_EQ (writeDecibels (pelvano, 3, -4.0f), 0);
    // Every output was held at -10 dB by the master. Output 3 now gets 6 dB more while outputs 1
    // and 8 stay, so a write that simply raised the master would fail the two checks after this
    // one.
    EXPECT_EQ (alsa.readDb ("pelvano", 2), -4.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 0), -10.0f);
    EXPECT_EQ (alsa.readDb ("pelvano", 7), -10.0f);
}
} // namespace
