/*
 * Starts the panel over prepared settings and checks what the controls and the simulated interface
 * make of them, what a save writes back, and what a reset to factory defaults leaves in the
 * controls, the device and the settings. Settings are stored before startPanel(), because the
 * start is what restores them. Without a bound device a save leaves the stored control values
 * alone, whereas a reset still overwrites them. The last group asks for the reset during the start
 * itself and varies the moment at which the interface becomes available.
 */
#include "PanelTest.h"

#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"
#include "support/MessageLoop.h"

namespace
{
class PanelPersistence : public PanelTest
{
};

// Later entries replace earlier ones with the same key. StringPairArray ignores case in keys by
// default, so "mute3" and "Mute3" would count as one.
juce::StringPairArray settings (std::initializer_list<std::pair<const char*, const char*>> entries)
{
    juce::StringPairArray values;

    for (const auto& [key, value] : entries)
        values.set (key, value);

    return values;
}

TEST_F (PanelPersistence, WithNoSettingsFileTheDeviceControlsComeUpAtTheirDefaults)
{
    startPanel();

    for (int i = 0; i < 8; ++i)
    {
        // Labels are indexed from 0 and device channels from 1, so label 0 belongs to channel 1.
        EXPECT_EQ (panel->dbLabels[i]->getText(), "0.0 dB");
        EXPECT_EQ (deviceVolume (i + 1), 0.0f);
    }

    for (auto* mute : panel->muteButtons)
        EXPECT_FALSE (mute->getToggleState());

    for (auto* link : panel->linkButtons)
        EXPECT_TRUE (link->getToggleState());
}

/** What a stored text restores as. */
struct StoredValueCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* description;
    const char* key;
    const char* stored;
    // For CH12Left this is the label and the fader position joined by " / "; for a button key it
    // is "on" or "off".
    const char* expectedLabelOrState;
};

class StoredValues : public PanelPersistence, public ::testing::WithParamInterface<StoredValueCase>
{
};

TEST_P (StoredValues, RestoreOnlyWhatIsValidAndExact)
{
    storeSettings (settings ({ { GetParam().key, GetParam().stored } }));
    startPanel();

    const juce::String key (GetParam().key);
    // Label and fader are compared together because they can differ: a stored -70 shows "-70.0 dB"
    // while the fader stops at -63.5. Any key other than CH12Left is looked up as a button.
    const auto actual = key == "CH12Left" ? panel->dbLabels[0]->getText() + " / " + juce::String (panel->ch12->leftSlider.getValue(), 1)
                                          : juce::String (findButton (key).getToggleState() ? "on" : "off");

    EXPECT_EQ (actual, GetParam().expectedLabelOrState);
}

// A volume above the range is limited to 0.0, and one below the fader's range keeps its value in
// the label, but -1e308 ends at -63.5 in both. Text that is no number gives the default 0.0. Only
// the exact lower-case words count for buttons, so "TRUE" leaves a mute at its default off and
// "False" leaves a link at its default on.
INSTANTIATE_TEST_SUITE_P (
    Table, StoredValues,
    ::testing::Values (
        StoredValueCase { "floorFader", "CH12Left", "-63.5", "-63.5 dB / -63.5" },
        StoredValueCase { "faderAboveTheRange", "CH12Left", "5", "0.0 dB / 0.0" },
        StoredValueCase { "volumeBelowTheFadersRange", "CH12Left", "-70", "-70.0 dB / -63.5" },
        StoredValueCase { "volumeBelowEveryInterface", "CH12Left", "-1e308", "-63.5 dB / -63.5" },
        StoredValueCase { "faderThatIsNoNumber", "CH12Left", "loud", "0.0 dB / 0.0" },
        StoredValueCase { "muteExactlyTrue", "mute3", "true", "on" },
        StoredValueCase { "muteInOtherCase", "mute3", "TRUE", "off" },
        StoredValueCase { "linkExactlyFalse", "link56", "false", "off" },
        StoredValueCase { "linkInOtherCase", "link56", "False", "on" }),
    [] (const auto& info)
    { return std::string (info.param.description); });

TEST_F (PanelPersistence, RestoringTheValuesTheFadersHoldWritesNothing)
{
    storeSettings (settings ({ { "CH34Left", "-12.5" } }));
    startPanel();
    // Counted after the start, which may itself have written the restored -12.5 to the device.
    const auto writesBefore = countVolumeWrites();

    panel->restoreVolumeSlidersUI();
    // Gives a write that is made late the chance to show up in the count.
    settle();

    EXPECT_EQ (countVolumeWrites(), writesBefore);
}

TEST_F (PanelPersistence, SavingStoresFadersMutesAndLinksUnderTheirNames)
{
    startPanel();
    // Without notifications no listener hears of these changes, so the save has to read the values
    // from the controls themselves.
    panel->ch56->rightSlider.setValue (-17.5, juce::dontSendNotification);
    panel->mute8->setToggleState (true, juce::dontSendNotification);
    panel->linkMaster->setToggleState (false, juce::dontSendNotification);

    panel->saveVolumeSlidersUI();

    // Compared as a number, so the test does not depend on how many decimals are stored.
    EXPECT_EQ (storedValue ("CH56Right").getDoubleValue(), -17.5);
    EXPECT_EQ (storedValue ("mute8"), "true");
    EXPECT_EQ (storedValue ("linkMaster"), "false");
    // The master fader's left position must not be stored under this name.
    EXPECT_EQ (storedValue ("MasterSliderLeft"), "<missing>");
}

TEST_F (PanelPersistence, SavingWhileNoDeviceIsBoundStoresOnlyTheWindowPosition)
{
    // Only the USB device is detached; the audio object stays on the machine, yet the panel has to
    // count as unbound.
    machine->detachUsbDevice (pelvanoHid);
    storeSettings (settings ({ { "CH12Left", "-9" }, { "mute1", "true" } }));
    startPanel();
    // Gives the save a window whose position it can store.
    juce::DocumentWindow window ("w", juce::Colours::black, 0);
    window.setContentNonOwned (panel.get(), true);

    panel->saveVolumeSlidersUI();

    EXPECT_NE (storedValue ("WindowPosition"), "<missing>");
    // The stored values must survive a run without the interface, or the next run with it would
    // have lost the user's settings. The link that was not stored before must not appear either.
    EXPECT_EQ (storedValue ("CH12Left"), "-9");
    EXPECT_EQ (storedValue ("mute1"), "true");
    EXPECT_EQ (storedValue ("link12"), "<missing>");
    window.clearContentComponent();
}

//==============================================================================
TEST_F (PanelPersistence, FactoryDefaultsResetTheDeviceAndEveryControl)
{
    storeSettings (settings ({ { "CH12Left", "-9" }, { "mute2", "true" }, { "link12", "false" } }));
    startPanel();
    // These three changes go straight to the machine, so the reset also has to undo state that was
    // not set through the panel. The settle() below lets the panel take notice of them first.
    ASSERT_EQ (machine->setNominalRate (pelvanoAudio, 44100.0), 0);
    ASSERT_EQ (machine->setMute (pelvanoAudio, true), 0);
    ASSERT_EQ (machine->setOutputVolumeDb (pelvanoAudio, 7, -30.0f), 0);
    settle();
    moveFader (panel->masterSlider->leftSlider, -4.0);

    panel->setFactoryDefaults();
    settle();

    // Read after settle(), because the returned description is a snapshot and the reset reaches
    // the device with a delay.
    const auto device = machine->findAudioDevice (pelvanoAudio);
    EXPECT_EQ (device->nominalRate, 48000.0);
    EXPECT_FALSE (device->muted);

    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_EQ (deviceVolume (channel), 0.0f) << channel;

    // Both sides of each group are checked, including the master, which was moved to -4.0 on its
    // left side above.
    for (auto* group : { panel->ch12.get(), panel->ch34.get(), panel->ch56.get(), panel->ch78.get(), panel->masterSlider.get() })
    {
        EXPECT_EQ (group->leftSlider.getValue(), 0.0);
        EXPECT_EQ (group->rightSlider.getValue(), 0.0);
    }

    for (auto* mute : panel->muteButtons)
        EXPECT_FALSE (mute->getToggleState());

    for (auto* link : panel->linkButtons)
        EXPECT_TRUE (link->getToggleState());

    EXPECT_EQ (panel->dbLabels[0]->getText(), "0.0 dB");
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: 48000 Hz");
}

TEST_F (PanelPersistence, FactoryDefaultsWithNoDeviceResetTheControlsStoreThemAndShowNoRate)
{
    machine->detachUsbDevice (pelvanoHid);
    storeSettings (settings ({ { "mute2", "true" } }));
    startPanel();
    // Set on the control as well, so that the reset has something to undo whether or not the start
    // restored the stored mute.
    panel->mute2->setToggleState (true, juce::dontSendNotification);
    panel->ch34->leftSlider.setValue (-20.0, juce::dontSendNotification);
    panel->setFactoryDefaults();

    EXPECT_FALSE (panel->mute2->getToggleState());
    EXPECT_EQ (panel->ch34->leftSlider.getValue(), 0.0);
    EXPECT_EQ (panel->masterDbLabelRight->getText(), "0.0 dB");
    // With no device there is no rate to show, so the figure stays blank and the 48000 of a normal
    // reset is not claimed.
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: ");
    EXPECT_EQ (storedValue ("mute2"), "false") << "the reset is stored at once, to be saved with the next delayed save";
    EXPECT_EQ (storedValue ("CH34Left"), "0.0");
}

//==============================================================================
/** When the interface shows up, seen from a start with the factory-defaults switch. */
enum class Arrival
{
    pluggedInBeforeTheStart,
    // The USB device is there from the start, but the audio object joins the machine only after a
    // delay, so binding has to wait for it.
    listedOnlyWhileItIsBeingBound,
    // The audio object is on the machine from the start; the USB device is what is missing until
    // the test attaches it.
    pluggedInAfterTheStart
};

struct DefaultsStartCase
{
    const char* description;
    Arrival arrival;
};

class StartWithFactoryDefaults : public PanelPersistence, public ::testing::WithParamInterface<DefaultsStartCase>
{
protected:
    /** The interface as an earlier run left it: its stored state pushed, and another rate. */
    static platform::SimulatedAudioDevice interfaceLeftByAnEarlierRun()
    {
        // Each value set here differs from the factory state, so a reset that skips one of them
        // leaves a trace the test can find.
        auto device = platform::pelvanoAudioDevice();
        device.nominalRate = 96000.0;
        device.muted = true;
        device.outputVolumesDb[0] = -20.0f;
        device.outputVolumesDb[2] = -63.5f;
        device.outputVolumesDb[3] = -63.5f;
        return device;
    }
};

TEST_P (StartWithFactoryDefaults, EndsWithTheFactoryStateOnTheInterfaceAndInTheSettings)
{
    const auto arrival = GetParam().arrival;
    // All three are the opposite of a default or away from it, so a start that restored them after
    // the reset would fail the checks below.
    storeSettings (settings ({ { "CH12Left", "-20" }, { "mute3", "true" }, { "link34", "false" } }));
    machine->removeAudioDevice (pelvanoAudio);

    // The delayed device gives the test no object id at this point, which is why the id is taken
    // from the binding further down.
    if (arrival == Arrival::listedOnlyWhileItIsBeingBound)
        machine->addAudioDeviceLater (2.0, interfaceLeftByAnEarlierRun());
    else
        pelvanoAudio = machine->addAudioDevice (interfaceLeftByAnEarlierRun());

    if (arrival == Arrival::pluggedInAfterTheStart)
        machine->detachUsbDevice (pelvanoHid);

    // The reset is handed to startPanel() instead of being called after it, so it is part of the
    // start, as with the command-line switch.
    startPanel ([this]
                { panel->setFactoryDefaults(); });

    if (arrival == Arrival::pluggedInAfterTheStart)
    {
        pelvanoHid = machine->attachUsbDevice (platform::pelvanoUsbDevice());
        // The mute button becoming visible is the sign that the panel has taken up the attached
        // interface.
        ASSERT_TRUE (pumpUntil ([this]
                                { return panel->mute1->isVisible(); },
                                10000));
        settle();
    }

    // Reads the id the program has bound, so that the checks, deviceVolume() among them, look at
    // the right object in all three cases.
    pelvanoAudio = gOutAudioObjectID;
    const auto device = machine->findAudioDevice (pelvanoAudio);
    // Stops here if nothing was bound, as the next lines dereference the result.
    ASSERT_TRUE (device.has_value());
    EXPECT_EQ (device->nominalRate, 48000.0);
    EXPECT_FALSE (device->muted);

    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_EQ (deviceVolume (channel), 0.0f) << "channel " << channel;

    EXPECT_EQ (panel->ch12->leftSlider.getValue(), 0.0);
    EXPECT_EQ (panel->dbLabels[0]->getText(), "0.0 dB");
    EXPECT_FALSE (panel->mute3->getToggleState());
    EXPECT_TRUE (panel->link34->getToggleState());
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: 48000 Hz");

    // What the next start restores.
    EXPECT_EQ (storedValue ("CH12Left"), "0.0");
    // Checked in the settings as well as on the controls, since values left over here would undo
    // the reset at the next start.
    EXPECT_EQ (storedValue ("mute3"), "false");
    EXPECT_EQ (storedValue ("link34"), "true");
}

INSTANTIATE_TEST_SUITE_P (
    Arrivals, StartWithFactoryDefaults,
    ::testing::Values (DefaultsStartCase { "pluggedInBeforeTheStart", Arrival::pluggedInBeforeTheStart },
                       DefaultsStartCase { "listedOnlyWhileItIsBeingBound", Arrival::listedOnlyWhileItIsBeingBound },
                       DefaultsStartCase { "pluggedInAfterTheStart", Arrival::pluggedInAfterTheStart }),
    [] (const auto& info)
    { return std::string (info.param.description); });
} // namespace
