/*
 * Checks which audio devices a binding picks for the input and the output side, and what it leaves
 * in the two global ids. Each test puts devices on the simulated machine, calls bind() and
 * compares the globals with the ids the machine handed out. The fixture sets both globals to 0
 * beforehand, so 0 means that nothing was bound.
 */
#include "support/DeviceTest.h"

namespace
{
using AudioBinding = DeviceTest;

TEST_F (AudioBinding, FindsTheInterfaceAmongOtherDevicesForBothSides)
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    const auto pelvano = addPelvanoAudio();

    bind();

    EXPECT_EQ (gInAudioObjectID, pelvano);
    EXPECT_EQ (gOutAudioObjectID, pelvano);
}

TEST_F (AudioBinding, WithTwoMatchingDevicesEachSideTakesTheLastAndBothCarryTheListener)
{
    const auto first = addPelvanoAudio();
    const auto last = addPelvanoAudio();

    bind();

    EXPECT_EQ (gInAudioObjectID, last);
    EXPECT_EQ (gOutAudioObjectID, last);

    for (const auto device : { first, last })
    {
        // The count is taken anew for each device, so a report from the first cannot satisfy the
        // wait for the second.
        const auto before = receiver.count (DevicePropertyChanged);
        machine->setMute (device, true);
        EXPECT_TRUE (waitForCount (DevicePropertyChanged, before + 1)) << "device " << device;
    }
}

TEST_F (AudioBinding, ADeviceThatIsNotFoundLeavesEarlierValuesInPlace)
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    // Two different made-up ids show that each side keeps its own value when the search finds no
    // match.
    gInAudioObjectID = 77;
    gOutAudioObjectID = 78;

    bind();

    EXPECT_EQ (gInAudioObjectID, 77u);
    EXPECT_EQ (gOutAudioObjectID, 78u);
}

TEST_F (AudioBinding, SplitSidesAreBoundToTheirOwnDevices)
{
    const auto inputs = addAudioDevice ("Pelvano", { 2 }, {});
    const auto outputs = addAudioDevice ("Pelvano", {}, { 8 });

    bind();

    EXPECT_EQ (gInAudioObjectID, inputs);
    EXPECT_EQ (gOutAudioObjectID, outputs);
}

//==============================================================================
struct ListenerRefusalCase
{
    bool boundBefore;
    bool idsKept;
};

class BindingWhenTheListenerCannotBeAdded : public DeviceTest,
                                            public ::testing::WithParamInterface<ListenerRefusalCase>
{
};

TEST_P (BindingWhenTheListenerCannotBeAdded, RecordsTheDeviceOnlyWhereTheOtherSideHoldsIt)
{
    const auto pelvano = addPelvanoAudio();

    if (GetParam().boundBefore)
        bind();

    // Refusal starts only after the optional first binding, so in that case the ids are already
    // recorded when the second binding is refused.
    machine->setRefusesListeners (pelvano, true);
    bind();

    // A refused first binding leaves 0 on both sides; a refused repeat leaves the device that was
    // bound before.
    const auto expected = GetParam().idsKept ? pelvano : 0u;
    EXPECT_EQ (gInAudioObjectID, expected);
    EXPECT_EQ (gOutAudioObjectID, expected);
}

INSTANTIATE_TEST_SUITE_P (Bindings, BindingWhenTheListenerCannotBeAdded,
                          ::testing::Values (ListenerRefusalCase { true, true }, ListenerRefusalCase { false, false }),
                          [] (const auto& info)
                          { return info.param.boundBefore ? "RepeatedBinding" : "FirstBinding"; });

//==============================================================================
struct NameCase
{
    const char* description;
    const char* name;
    bool passes;
};

class DeviceNameTest : public DeviceTest,
                       public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (DeviceNameTest, DecidesWhetherTheDeviceIsBound)
{
    const auto device = addAudioDevice (GetParam().name, { 2 }, { 8 });

    bind();

    EXPECT_EQ (gOutAudioObjectID, GetParam().passes ? device : 0u);
}

// A name passes if it equals the wanted one in any letter case, or if it is a leading part of it
// in the same letter case. So "Pelv" and the empty name pass, "pelv" does not, and a longer name
// such as "Pelvano 2" fails.
INSTANTIATE_TEST_SUITE_P (Names, DeviceNameTest,
                          ::testing::Values (NameCase { "Exact", "Pelvano", true },
                                             NameCase { "LeadingPart", "Pelv", true },
                                             NameCase { "Empty", "", true },
                                             NameCase { "Longer", "Pelvano 2", false },
                                             NameCase { "OtherLetterCase", "pELVANO", true },
                                             NameCase { "LeadingPartInOtherLetterCase", "pelv", false },
                                             NameCase { "Other", "Built-in Output", false }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });

TEST_F (AudioBinding, ComparesTheManufacturerIgnoringLetterCase)
{
    auto device = platform::pelvanoAudioDevice();
    device.manufacturer = "QUOR SOUND SYSTEMS";
    const auto loud = machine->addAudioDevice (device);
    // This device is added second on purpose: the last match wins, so if the shortened
    // manufacturer matched, it would take the binding from the first.
    device.manufacturer = "Quor Sound";
    machine->addAudioDevice (device);

    bind();

    EXPECT_EQ (gOutAudioObjectID, loud);
}
} // namespace
