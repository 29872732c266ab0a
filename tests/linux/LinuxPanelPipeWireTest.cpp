#include "support/LinuxPanel.h"
#include "support/MeterReading.h"
#include "support/PipeWireRig.h"
#include "support/RateReadOut.h"

namespace
{
using linuxtest::PipeWireRig;

/** The rig with a PipeWire session of its own, whose Pelvano sink plays on the rig's Pelvano
    card, which the panel reaches through the session's runtime folder alone: its home and
    settings stay the test's. */
class LinuxPanelWithPipeWire : public LinuxPanel
{
protected:
    void SetUp() override
    {
        LinuxPanel::SetUp();
        const auto problem = pipeWire.start();
        ASSERT_EQ (problem, "") << problem;

        for (const auto& [name, value] : pipeWire.getClientEnvironment())
            extraEnvironment[name] = value;
    }

    static juce::Image readOutAt (int rate)
    {
        return RateReadOut::draw ("Sample Rate: " + juce::String (rate) + " Hz");
    }

    juce::Image shot() const { return windows.capture (windows.getBounds (panelWindow)); }

    juce::String litShares() const
    {
        const auto now = shot();
        juce::StringArray shares;

        for (int channel = 1; channel <= 8; ++channel)
            shares.add (juce::String (litShareOfMeter (now, channel), 2));

        return "meters lit to " + shares.joinIntoString (" ");
    }

    PipeWireRig pipeWire { { PipeWireRig::pelvanoSink() } };
    const RateReadOut readOut { windows, onScreen (0, 0) };
};

TEST_F (LinuxPanelWithPipeWire, ARateChosenInTheConfigMenuIsForcedOnTheGraphAndShown)
{
    startPanelOnRig();
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs)) << "the graph runs at its default rate";

    ASSERT_TRUE (menuStrip().chooseSampleRate (96000));

    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return pipeWire.readSetting ("clock.force-rate") == "96000"; },
                                       livenessTimeoutMs))
        << pipeWire.readSetting ("clock.force-rate").value_or ("no clock.force-rate");
    EXPECT_TRUE (readOut.waitFor (readOutAt (96000), livenessTimeoutMs));
}

TEST_F (LinuxPanelWithPipeWire, EachRateAnotherProgramForcesReachesTheReadOut)
{
    startPanelOnRig();
    ASSERT_TRUE (readOut.waitFor (readOutAt (48000), livenessTimeoutMs)) << "the graph runs at its default rate";

    for (const auto rate : { 88200, 44100 })
    {
        ASSERT_EQ (pipeWire.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string (rate) }).status, 0);
        EXPECT_TRUE (readOut.waitFor (readOutAt (rate), livenessTimeoutMs)) << rate;
    }
}

TEST_F (LinuxPanelWithPipeWire, AToneIntoTheSinkLightsTheMetersALowerFaderLowersOneAndAMuteDarkensIt)
{
    startPanelOnRig();
    const auto tone = pipeWire.playTone (PipeWireRig::pelvanoSink().name, 120);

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
    const auto atFullScale = litShareOfMeter (shot(), 1);

    ASSERT_TRUE (drag (onScreen (77, 100), onScreen (77, 200))); // CH1, LINK of 1/2 on
    ASSERT_TRUE (waitForDb ("pelvano", 0, [] (float decibels)
                            { return decibels < -1.0f; }));
    EXPECT_TRUE (WindowProbe::waitFor ([&]
                                       { return litShareOfMeter (shot(), 1) < atFullScale - 0.05; },
                                       livenessTimeoutMs))
        << litShares();

    ASSERT_TRUE (clickAt (onScreen (176, 465))); // "mute3", LINK of 3/4 on
    EXPECT_TRUE (WindowProbe::waitFor ([this]
                                       { return litShareOfMeter (shot(), 3) == 0.0 && litShareOfMeter (shot(), 4) == 0.0; },
                                       livenessTimeoutMs))
        << litShares();

    // By the time a muted meter has fallen all the way, the lowered one has come to its level.
    const auto lowered = litShareOfMeter (shot(), 1);
    EXPECT_GT (lowered, 0.0) << "the lowered channel still plays";
    EXPECT_LT (lowered, atFullScale - 0.05);
    EXPECT_GE (litShareOfMeter (shot(), 5), atFullScale - 0.05) << "the untouched pairs play on at full scale";
    saveScreenshot (shot(), "linux-pipewire-tone-lowered-and-muted");
}
} // namespace
