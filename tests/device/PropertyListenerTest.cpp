/*
 * Checks how many reports a bound device's listener sends when another program changes a property.
 * The change is made directly on the simulated machine, not through the panel's own functions.
 * Counting goes through countSettledPropertyChanges(), which waits until the listener has caught
 * up, so that surplus reports are seen as well as missing ones.
 */
#include "support/DeviceTest.h"
#include "support/MessageLoop.h"

#include <functional>

namespace
{
struct ChangeCase
{
    const char* description;
    // Gets the machine and the bound device, so each case can make one change of its own kind.
    std::function<void (platform::SimulatedMachine&, platform::ObjectId)> change;
};

class PropertyChangeByAnotherProgram : public DeviceTest,
                                       public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P (PropertyChangeByAnotherProgram, IsReportedOnce)
{
    const auto pelvano = addPelvanoAudio();
    bind();

    GetParam().change (*machine, pelvano);

    EXPECT_EQ (countSettledPropertyChanges (pelvano), 1);
}

INSTANTIATE_TEST_SUITE_P (Changes, PropertyChangeByAnotherProgram,
                          ::testing::Values (ChangeCase { "Volume", [] (auto& m, auto d)
                                                          { m.setOutputVolumeDb (d, 3, -20.0f); } },
                                             ChangeCase { "VolumeBelowThePanelsRange", [] (auto& m, auto d)
                                                          { m.setOutputVolumeDb (d, 5, -80.0f); } },
                                             ChangeCase { "Mute", [] (auto& m, auto d)
                                                          { m.setMute (d, true); } },
                                             ChangeCase { "Rate", [] (auto& m, auto d)
                                                          { m.setNominalRate (d, 96000.0); } }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });

//==============================================================================
struct RateSyncCase
{
    const char* description;
    double rate;
    int reports; // one per side whose rate changed
};

class RateChangeOnOneSide : public DeviceTest,
                            public ::testing::WithParamInterface<RateSyncCase>
{
};

TEST_P (RateChangeOnOneSide, AlignsTheOtherSideAndIsReportedOnlyForAnAcceptedRate)
{
    auto inputSide = platform::pelvanoAudioDevice();
    // Without output streams this device can serve the input side only, and its counterpart below
    // the output side only, so the binding has to use both.
    inputSide.outputStreams.clear();
    // The simulated devices take 22050, so a missing report in that case is the listener's choice
    // and not a refused change.
    inputSide.acceptedRates.push_back (22050.0);
    auto outputSide = inputSide;
    outputSide.inputStreams = {};
    outputSide.outputStreams = { 8 };
    const auto inputs = machine->addAudioDevice (inputSide);
    const auto outputs = machine->addAudioDevice (outputSide);
    bind();
    ASSERT_EQ (gInAudioObjectID, inputs);
    ASSERT_EQ (gOutAudioObjectID, outputs);

    machine->setNominalRate (inputs, GetParam().rate);

    // Once the listener has aligned the output side, that side's own change is queued too.
    EXPECT_TRUE (pumpUntil ([&]
                            { return machine->findAudioDevice (outputs)->nominalRate == GetParam().rate; },
                            10000));
    // The flush needs an output volume, so it goes to the output device. For 96000 the input's
    // change and the aligned output's change make 2 reports; for 22050 the output is still
    // aligned, but neither change is reported.
    EXPECT_EQ (countSettledPropertyChanges (outputs), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P (Rates, RateChangeOnOneSide,
                          ::testing::Values (RateSyncCase { "Accepted", 96000.0, 2 },
                                             RateSyncCase { "NotAccepted", 22050.0, 0 }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });
} // namespace
