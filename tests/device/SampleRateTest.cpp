/*
 * Checks what setting the sample rate writes to the bound devices and when it reports success.
 * Tests bind one device for both sides or, through bindSplitSides(), one device per side with its
 * own accepted rates. Rates are then read from the simulated machine directly, which keeps the
 * recorded call counts free of the tests' own reads.
 */
#include "support/DeviceTest.h"

namespace
{
class SampleRate : public DeviceTest
{
protected:
    /** The input and output sides on devices of their own, each accepting its own rates. */
    void bindSplitSides (std::vector<double> inputRates, std::vector<double> outputRates)
    {
        auto inputSide = platform::pelvanoAudioDevice();
        inputSide.outputStreams.clear();
        inputSide.acceptedRates = std::move (inputRates);
        auto outputSide = platform::pelvanoAudioDevice();
        outputSide.inputStreams.clear();
        outputSide.acceptedRates = std::move (outputRates);
        inputs = machine->addAudioDevice (inputSide);
        outputs = machine->addAudioDevice (outputSide);
        bind();
    }

    double rateOf (platform::ObjectId device) { return machine->findAudioDevice (device)->nominalRate; }

    platform::ObjectId inputs = 0, outputs = 0;
};

TEST_F (SampleRate, ThirtyTwoKilohertzIsWrittenAsThePhysicalFormatOnly)
{
    const auto pelvano = addPelvanoAudio();
    bind();

    EXPECT_TRUE (hw_setSampleRate (32000.0));

    // The rate changes although the nominal rate property is never written; the two writes of the
    // stream format bring it about.
    EXPECT_EQ (calls->countWrites (kAudioStreamPropertyPhysicalFormat), 2);
    EXPECT_EQ (calls->countWrites (kAudioDevicePropertyNominalSampleRate), 0);
    EXPECT_EQ (rateOf (pelvano), 32000.0);
}

TEST_F (SampleRate, ARefusedRateLeavesBothSidesAndReturnsTrueWithoutReadingAgain)
{
    auto device = platform::pelvanoAudioDevice();
    device.acceptedRates = { 44100.0, 48000.0 };
    const auto pelvano = machine->addAudioDevice (device);
    bind();

    EXPECT_TRUE (hw_setSampleRate (96000.0));

    // The device refused 96000 and stays at 48000, yet the call returned true.
    EXPECT_EQ (rateOf (pelvano), 48000.0);
    // Two reads in all; checking the result once more after the refusal would raise the count.
    EXPECT_EQ (calls->countReads (kAudioDevicePropertyNominalSampleRate), 2);
}

struct SplitRateCase
{
    const char* description;
    std::vector<double> inputRates, outputRates;
    bool result;
};

class SampleRateOnSplitSides : public SampleRate,
                               public ::testing::WithParamInterface<SplitRateCase>
{
};

TEST_P (SampleRateOnSplitSides, SucceedsWhenBothSidesEndAtOneRate)
{
    bindSplitSides (GetParam().inputRates, GetParam().outputRates);

    EXPECT_EQ (hw_setSampleRate (96000.0), GetParam().result);
}

// The result tells whether the sides agree, not whether they took the requested rate. If neither
// accepts 96000, both stay at 48000 and the result is true; if only the input accepts it, 96000
// stands against 48000 and the result is false.
INSTANTIATE_TEST_SUITE_P (Sides, SampleRateOnSplitSides,
                          ::testing::Values (SplitRateCase { "BothAccept", { 48000.0, 96000.0 }, { 48000.0, 96000.0 }, true },
                                             SplitRateCase { "NeitherAccepts", { 48000.0 }, { 48000.0 }, true },
                                             SplitRateCase { "OnlyTheInputSideAccepts", { 48000.0, 96000.0 }, { 48000.0 }, false }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });

TEST_F (SampleRate, WithoutABindingReportsFailure)
{
    // The fixture leaves both ids at 0 and nothing is bound here.
    EXPECT_FALSE (hw_setSampleRate (48000.0));
}
} // namespace
