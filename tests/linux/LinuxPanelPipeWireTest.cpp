/*
 * Runs the panel against a private PipeWire session and judges it from both sides: from captures
 * of its window (the rate read-out and the lit share of the meters) and from the session's
 * settings and nodes. The fixture starts the session and puts its client environment into
 * `extraEnvironment`, which has to happen before a test calls startPanelOnRig. Some tests force
 * the graph's rate, from the panel's menu or from another program, others play tones into the sink
 * and watch the meters. Panel, session and window system run side by side, so most outcomes are
 * polled for up to a time limit.
 */
#include "support/LinuxPanel.h"
#include "support/MeterReading.h"
#include "support/PelvanoStreamFile.h"
#include "support/PipeWireRig.h"
#include "support/RateReadOut.h"

namespace
{
using linuxtest::PipeWireRig;

/** The rig with a PipeWire session of its own on Debian's settings, whose Pelvano sink (in the
    profile the test gives) plays on the rig's Pelvano card, which the panel reaches through the
    session's runtime folder alone: its home and settings stay the test's. */
class LinuxPanelWithPipeWire : public LinuxPanel
{
protected:
    void SetUp() override
    {
        LinuxPanel::SetUp();
        usb.writeStreamFile (AlsaRig::pelvanoCardIndex, linuxtest::pelvanoStreamFile);
        // The profile is asked for here and not in a constructor, where the virtual call would not
        // reach a derived fixture's override.
        pipeWire = std::make_unique<PipeWireRig> (std::vector<PipeWireRig::Sink> { PipeWireRig::pelvanoSink (profile()) });
        // An empty text means the session started; otherwise it says what went wrong, and the test
        // stops there.
        const auto problem = pipeWire->start();
        ASSERT_EQ (problem, "") << problem;

        for (const auto& [name, value] : pipeWire->getClientEnvironment())
            extraEnvironment[name] = value;
    }

    // Draws the text the panel should show, to be compared as an image with what is on the screen,
    // so wording and spacing have to match exactly.
    static juce::Image readOutAt (int rate)
    {
        return RateReadOut::draw ("Sample Rate: " + juce::String (rate) + " Hz");
    }

    juce::Image shot() const { return windows.capture (windows.getBounds (panelWindow)); }

    // One capture serves all eight meters, so the figures belong to the same moment. It is used in
    // failure messages, which gtest builds only when a check fails.
    juce::String litShares() const
    {
        const auto now = shot();
        juce::StringArray shares;

        for (int channel = 1; channel <= 8; ++channel)
            shares.add (juce::String (litShareOfMeter (now, channel), 2));

        return "meters lit to " + shares.joinIntoString (" ");
    }

    // Derived fixtures override this to run the same session with another sink profile; SetUp
    // reads it.
    virtual PipeWireRig::Profile profile() const { return PipeWireRig::Profile::surround71; }

    std::unique_ptr<PipeWireRig> pipeWire;
    const RateReadOut readOut { windows, onScreen (0, 0) };
};

TEST_F (LinuxPanelWithPipeWire, ARateChosenInTheConfigMenuIsForcedOnTheGraphAndShown)
{
    startPanelOnRig();
    // Waiting for the default rate shows that the panel has reached the session before the menu is
    // used.
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs)) << "the graph runs at its default rate";

    ASSERT_TRUE (menuStrip().chooseSampleRate (96000));

    // The session's own setting is checked as well as the read-out, so a panel that merely
    // displayed the chosen rate would fail.
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return pipeWire->readSetting ("clock.force-rate") == "96000"; },
                                       livenessTimeoutMs))
        << pipeWire->readSetting ("clock.force-rate").value_or ("no clock.force-rate");
    EXPECT_TRUE (readOut.waitFor (readOutAt (96000), livenessTimeoutMs));
}

TEST_F (LinuxPanelWithPipeWire, RefusesARateTheCardLacksAndKeepsTheDesktopsRate)
{
    startPanelOnRig();
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs)) << "the graph runs at its default rate";

    ASSERT_TRUE (menuStrip().chooseSampleRate (192000));

    EXPECT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs));
    // In PipeWire a forced rate of 0 means that none is forced, so the refused choice left nothing
    // behind.
    EXPECT_EQ (pipeWire->readSetting ("clock.force-rate"), "0");
}

// The desktop's own rate chosen in the menu gives it back too (AGraph.GivesTheForcedRateBackForTheDesktopsOwnRate).
TEST_F (LinuxPanelWithPipeWire, FactoryDefaultsGiveTheForcedRateBack)
{
    startPanelOnRig();
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs));
    // Polls the session's setting until it equals the given text; a setting that is absent equals
    // none.
    const auto forced = [this] (const char* rate)
    {
        return WindowProbe::waitFor ([this, rate]
                                     { return pipeWire->readSetting ("clock.force-rate") == rate; },
                                     livenessTimeoutMs);
    };

    // Forced by another program: the menu is walked once (the walker misses a second walk
    // right after a first under load).
    ASSERT_EQ (pipeWire->run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "96000" }).status, 0);
    // The panel has to have seen the forced rate before the defaults are chosen, or the 0 below
    // would say nothing about giving it back.
    ASSERT_TRUE (readOut.waitFor (readOutAt (96000), livenessTimeoutMs));

    ASSERT_TRUE (menuStrip().choose (1, { "Down", "Return" })); // Config ▸ Factory Defaults
    EXPECT_TRUE (forced ("0"));
}

TEST_F (LinuxPanelWithPipeWire, LetsTheSinkSuspendAtSilenceWithThePanelOpen)
{
    startPanelOnRig();
    // The node is looked up once and its id kept, so that its state can be asked for after the
    // tone has ended.
    const auto sink = pipeWire->findNode (PipeWireRig::pelvanoSink().name);
    ASSERT_TRUE (sink.has_value());

    {
        // The tone is held by this block alone, so that it is gone before the wait for the sink to
        // suspend.
        const auto tone = pipeWire->playTone (PipeWireRig::pelvanoSink().name, 60);
        // Shows that the panel really was listening: a panel that never metered would let the sink
        // suspend just as well.
        ASSERT_TRUE (WindowProbe::waitFor ([this]
                                           { return litShareOfMeter (shot(), 1) > 0.5; },
                                           livenessTimeoutMs))
            << "the meters listen";
    }

    // A sink suspends only when no running stream needs it, so meters that went on listening at
    // silence would keep it awake.
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return pipeWire->stateOf (*sink) == "suspended"; },
                                       10000))
        << pipeWire->stateOf (*sink);
}

TEST_F (LinuxPanelWithPipeWire, StopsListeningToTheSinkWhileTheWindowIsMinimised)
{
    startPanelOnRig();
    // The meters' own node in the graph is the sign that the panel listens: it is there while they
    // run and gone when they stop.
    const auto metering = [this]
    { return pipeWire->findNode ("pelvano-meters").has_value(); };
    ASSERT_TRUE (WindowProbe::waitFor (metering, livenessTimeoutMs)) << "the meters listen";

    windows.setMinimisedByWindowManager (panelWindow, true);
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return ! metering(); },
                                       livenessTimeoutMs));

    windows.setMinimisedByWindowManager (panelWindow, false);
    EXPECT_TRUE (WindowProbe::waitFor (metering, livenessTimeoutMs)) << "the meters listen again";
}

TEST_F (LinuxPanelWithPipeWire, EachRateAnotherProgramForcesReachesTheReadOut)
{
    startPanelOnRig();
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs)) << "the graph runs at its default rate";

    // Neither rate is the default 48000, and the second follows straight on the first, so each has
    // to reach the read-out as a change of its own.
    for (const auto rate : { 88200, 44100 })
    {
        ASSERT_EQ (pipeWire->run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string (rate) }).status, 0);
        EXPECT_TRUE (readOut.waitFor (readOutAt (rate), livenessTimeoutMs)) << rate;
    }
}

TEST_F (LinuxPanelWithPipeWire, AToneIntoTheSinkLightsTheMetersALowerFaderLowersOneAndAMuteDarkensIt)
{
    startPanelOnRig();
    // Held until the test ends, so the tone plays through all the steps below.
    const auto tone = pipeWire->playTone (PipeWireRig::pelvanoSink().name, 120);

    // A full-scale tone at 0 dB lights every meter all but to the top.
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       {
        const auto now = shot();

        for (int channel = 1; channel <= 8; ++channel)
            if (litShareOfMeter (now, channel) < 0.9)
                return false;

        return true; },
                                       livenessTimeoutMs))
        << litShares();
    saveScreenshot (shot(), "linux-pipewire-tone");
    // The level the meters really reach is measured and taken as the reference, since full scale
    // need not light a meter completely. The 0.05 in later comparisons is the margin for small
    // differences.
    const auto atFullScale = litShareOfMeter (shot(), 1);

    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200))); // CH1, LINK of 1/2 on
    // The card is checked before the meter: once its control is below -1 dB, a meter that does not
    // fall is the meter's doing and not the drag's.
    ASSERT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels < -1.0f; }));
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return litShareOfMeter (shot(), 1) < atFullScale - 0.05; },
                                       livenessTimeoutMs))
        << litShares();

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3", LINK of 3/4 on
    // Both meters are read for exactly 0.0, no lit part at all, as the link carries the mute of
    // channel 3 to channel 4.
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return litShareOfMeter (shot(), 3) == 0.0 && litShareOfMeter (shot(), 4) == 0.0; },
                                       livenessTimeoutMs))
        << litShares();

    // By the time a muted meter has fallen all the way, the lowered one has come to its level.
    const auto lowered = litShareOfMeter (shot(), 1);
    // Together with the next check this tells lowered from muted: the meter must be lit, but
    // clearly less than at full scale.
    EXPECT_GT (lowered, 0.0) << "the lowered channel still plays";
    EXPECT_LT (lowered, atFullScale - 0.05);
    EXPECT_GE (litShareOfMeter (shot(), 5), atFullScale - 0.05) << "the untouched pairs play on at full scale";
    saveScreenshot (shot(), "linux-pipewire-tone-lowered-and-muted");
}
/** A tone on one channel position of a profile's sink, and the output whose meter it lights:
    in surround 7.1 through the route of ALSA's cards/USB-Audio.conf (FC on 3, RL on 5). */
struct OneOutputCase
{
    PipeWireRig::Profile profile;
    // A position the chosen profile's sink has: named speakers in surround and stereo, numbered
    // AUX channels in pro audio.
    const char* position;
    // Counted from 1, as the meters are.
    int output;
    // Goes into the test's name and the screenshot's file name, so it holds letters and digits
    // alone.
    const char* name;
};

class LinuxPanelPlayingOneOutput : public LinuxPanelWithPipeWire,
                                   public ::testing::WithParamInterface<OneOutputCase>
{
protected:
    // SetUp picks this up when it builds the sink, so each case gets a session with its own
    // profile.
    PipeWireRig::Profile profile() const override { return GetParam().profile; }
};

TEST_P (LinuxPanelPlayingOneOutput, LightsThatOutputsMeterAndNoOther)
{
    startPanelOnRig();
    const auto tone = pipeWire->playToneOn (PipeWireRig::pelvanoSink (profile()), GetParam().position, 120);

    // The right meter is waited for first. Once it is lit the tone has arrived, and a dark meter
    // elsewhere means something.
    ASSERT_TRUE (WindowProbe::waitFor ([this]
                                       { return litShareOfMeter (shot(), GetParam().output) >= 0.9; },
                                       livenessTimeoutMs))
        << litShares();
    saveScreenshot (shot(), std::string ("linux-pipewire-one-output-") + GetParam().name);

    for (int output = 1; output <= 8; ++output)
    {
        if (output != GetParam().output)
        {
            // No tolerance: any lit part on another output means the tone went to the wrong place
            // or to several.
            EXPECT_EQ (litShareOfMeter (shot(), output), 0.0) << "output " << output << ", " << litShares();
        }
    }
}

// AUX channels count from 0, so AUX2 is output 3, and a stereo sink's FR is its second channel,
// output 2.
INSTANTIATE_TEST_SUITE_P (Profiles, LinuxPanelPlayingOneOutput,
                          ::testing::Values (OneOutputCase { PipeWireRig::Profile::surround71, "FC", 3, "Surround71FC" },
                                             OneOutputCase { PipeWireRig::Profile::surround71, "RL", 5, "Surround71RL" },
                                             OneOutputCase { PipeWireRig::Profile::proAudio, "AUX2", 3, "ProAudioAUX2" },
                                             OneOutputCase { PipeWireRig::Profile::stereo, "FR", 2, "StereoFR" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
