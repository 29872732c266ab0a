/*
 * Builds a simulated machine with the built-in and Pelvano audio devices and the Pelvano's USB
 * side, and runs a real panel on it. The platform reaches that machine through a recorder, while
 * the fixture changes and reads it directly, so its own accesses stay out of the counts. The
 * helpers act, then pump the message loop until the effect shows, and most end in settle() so that
 * the next step starts with no timer or rate change pending. The machine must be installed before
 * a panel is built and withdrawn after it is gone.
 */
#include "PanelTest.h"

#include "device/ArrivalRestore.h"
#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"
#include "support/MessageLoop.h"

PanelTest::PanelTest() :
    machine (std::make_shared<platform::SimulatedMachine> (platform::SimulatedMachine::Options { false, 5000 })),
    calls (std::make_shared<RecordingMachine> (machine))
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
    pelvanoHid = machine->attachUsbDevice (platform::pelvanoUsbDevice());
    platform::setMachine (calls);
    // These globals outlive a test; startPanel() takes a nonzero output ID as the sign of an
    // arrival, so a leftover one would end its wait too early.
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}

PanelTest::~PanelTest()
{
    // A test may have destroyed its panel already or never started one.
    if (panel != nullptr)
        panel->removeListener (&menuRebuilds);

    // Destroyed here, while the machine it uses is still installed.
    panel = nullptr;
    platform::setMachine (nullptr);
    machine->waitForPowerChanges();
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}

void PanelTest::storeSettings (const juce::StringPairArray& values) const
{
    folder.writeSettingsFile (makeSettingsText (values));
}

void PanelTest::storeSettings (std::initializer_list<std::pair<const char*, const char*>> values) const
{
    juce::StringPairArray pairs;

    for (const auto& [key, value] : values)
        pairs.set (key, value);

    storeSettings (pairs);
}

void PanelTest::startPanel (const std::function<void()>& beforeTheMessageLoopRuns, MainComponent::Pictures pictures)
{
    panel = std::make_unique<MainComponent> (748, 584, "Pelvano v2.0.0.0", pictures);
    panel->addListener (&menuRebuilds);

    if (beforeTheMessageLoopRuns != nullptr)
        beforeTheMessageLoopRuns();

    if (! machine->getUsbDevices().empty())
    {
        // Both are needed: visible controls alone do not show that the audio device has been
        // found.
        EXPECT_TRUE (pumpUntil ([this]
                                { return panel->mute1->isVisible() && gOutAudioObjectID != 0; },
                                livenessTimeoutMs));
    }

    settle();
}

void PanelTest::waitPastTheArrivalRestore()
{
    pumpMessages ((int) (arrivalRestoreWindow + std::chrono::milliseconds (100)).count());
}

void PanelTest::settle()
{
    // Pumped first because a message still queued may be what starts a timer; checked at once, the
    // condition could hold too early. The last pump delivers what the timers' callbacks posted.
    pumpMessages (20);
    EXPECT_TRUE (pumpUntil ([this]
                            { return ! panel->isTimerRunning (MainComponent::ownWriteGuardTimer) && ! panel->isTimerRunning (MainComponent::faderFollowUpTimer) && ! panel->isChangingRate(); },
                            livenessTimeoutMs));
    pumpMessages (20);
}

void PanelTest::click (juce::Button& button)
{
    // triggerClick() only posts the click, so the toggle is awaited. A button whose state a click
    // leaves unchanged would fail here after the timeout.
    const auto before = button.getToggleState();
    button.triggerClick();
    EXPECT_TRUE (pumpUntil ([&]
                            { return button.getToggleState() != before; },
                            livenessTimeoutMs));
    settle();
}

bool PanelTest::replugTheInterface()
{
    machine->detachUsbDevice (pelvanoHid);

    // Without this wait, the controls still showing from before would satisfy the second one at
    // once.
    if (! pumpUntil ([this]
                     { return ! panel->mute1->isVisible(); },
                     livenessTimeoutMs))
        return false;

    pelvanoHid = machine->attachUsbDevice (platform::pelvanoUsbDevice());

    if (! pumpUntil ([this]
                     { return panel->mute1->isVisible(); },
                     livenessTimeoutMs))
        return false;

    settle();
    return true;
}

void PanelTest::moveFader (juce::Slider& fader, double decibels)
{
    fader.setValue (decibels, juce::sendNotificationSync);
    settle();
}

float PanelTest::deviceVolume (int channel)
{
    return machine->findAudioDevice (pelvanoAudio)->outputVolumesDb[(size_t) (channel - 1)];
}

void PanelTest::changeVolumeAsAnotherProgram (int channel, float decibels)
{
    // A failure here leaves only this function; the calling test goes on.
    ASSERT_NE (deviceVolume (channel), decibels) << "the interface holds this value already, so setting it reports nothing";
    // Taken before the write, so that the rebuild it causes cannot be missed.
    const auto rebuildsBefore = menuRebuilds.count;
    EXPECT_EQ (machine->setOutputVolumeDb (pelvanoAudio, (std::uint32_t) channel, decibels), 0);

    // Every property change ends in a menu rebuild, so that one shows the event was handled.
    EXPECT_TRUE (pumpUntil ([&]
                            { return menuRebuilds.count > rebuildsBefore; },
                            livenessTimeoutMs));
}

juce::ImageButton& PanelTest::findButton (const juce::String& name) const
{
    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
        for (auto* button : *buttons)
            if (button->getName() == name)
                return *button;

    throw std::invalid_argument ("no button " + name.toStdString());
}

int PanelTest::countVolumeWrites()
{
    return calls->countWrites (kAudioDevicePropertyVolumeDecibels);
}

int PanelTest::countVolumeReads()
{
    return calls->countReads (kAudioDevicePropertyVolumeDecibels);
}

juce::String PanelTest::storedValue (const juce::String& key)
{
    // Read from the running panel's settings in memory, so a value counts before it is saved. The
    // fallback text tells an absent key from an empty one, but reads as 0 when converted to a
    // number.
    return panel->appProperties.getUserSettings()->getValue (key, "<missing>");
}
