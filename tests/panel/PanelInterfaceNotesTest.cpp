/*
 * Drives a simulated machine underneath a running panel and checks what the read-out tells the
 * user about the interface. Changes are made on the machine, by attaching or detaching the USB
 * device or muting the audio device, and the message loop is then pumped until the panel has
 * caught up. The visibility of mute1 serves as the sign that the panel has shown or hidden its
 * controls.
 */
#include "PanelTest.h"

#include "machines/simulated/SimulatedDevices.h"
#include "support/MessageLoop.h"

namespace
{
// The longest a wait may last before its test fails.
constexpr int timeoutMs = 10000;

/** A panel whose read-out is looked at: what it says in place of the rate, and the line below. */
class PanelInterfaceNotes : public PanelTest
{
protected:
    bool showsNoInterface() const
    {
        // Both labels are checked, since the state text takes the place of the rate and the two
        // must not show together.
        return panel->interfaceStateLabel->isVisible() && ! panel->sampleRateLabel->isVisible() && panel->interfaceStateLabel->getText() == "No Pelvano connected";
    }

    bool showsTheInterface() const
    {
        return panel->sampleRateLabel->isVisible() && ! panel->interfaceStateLabel->isVisible();
    }

    juce::String note() const { return panel->interfaceNoteLabel->getText(); }

    void clickTheNote()
    {
        // The release is handed straight to the panel's mouseUp with the label as its component,
        // at the label's centre, as one click without a drag.
        auto& label = *panel->interfaceNoteLabel;
        const auto centre = label.getLocalBounds().getCentre().toFloat();
        const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &label, &label, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
        panel->mouseUp (release);
    }

    // Asks the simulated device itself, so a panel that only cleared its text would not pass.
    bool isInterfaceMuted() { return machine->findAudioDevice (pelvanoAudio)->muted; }
};

TEST_F (PanelInterfaceNotes, WithNoInterfaceTheReadOutSaysSoAndWhyAndBothGoTheMomentItArrives)
{
    // Detached before the panel starts, so the panel never sees an interface until the test
    // attaches one.
    machine->detachUsbDevice (pelvanoHid);
    startPanel();

    EXPECT_TRUE (showsNoInterface());
    EXPECT_EQ (note(), "The simulated USB bus is empty") << "the machine's own reason";

    // Checked in the same turn of the message loop that shows the controls.
    bool checkedAtArrival = false;
    machine->attachUsbDevice (platform::pelvanoUsbDevice());
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                // The expectations sit inside the condition so that they run on
                                // the first pass that finds mute1 visible. Checked after the wait,
                                // they could miss a moment in which the controls and the old note
                                // showed together.
                                if (! panel->mute1->isVisible())
                                    return false;

                                checkedAtArrival = true;
                                EXPECT_TRUE (showsTheInterface());
                                EXPECT_EQ (note(), "");
                                return true; },
                            timeoutMs));
    EXPECT_TRUE (checkedAtArrival);
}

TEST_F (PanelInterfaceNotes, TheNoInterfaceStateComesBackWhenTheInterfaceIsRemoved)
{
    startPanel();
    EXPECT_TRUE (showsTheInterface());

    machine->detachUsbDevice (pelvanoHid);
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! panel->mute1->isVisible(); },
                            timeoutMs));

    EXPECT_TRUE (showsNoInterface());
    EXPECT_EQ (note(), "The simulated USB bus is empty");
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate: ") << "the read-out's own text is unchanged beneath";
}

TEST_F (PanelInterfaceNotes, TheInterfacesOwnMuteSetByAnotherProgramShowsAndAClickOnTheNoteClearsIt)
{
    startPanel();
    EXPECT_EQ (note(), "");

    // Set on the machine rather than through the panel, as another program would do it; 0 means
    // the call succeeded.
    ASSERT_EQ (machine->setMute (pelvanoAudio, true), 0);
    ASSERT_TRUE (pumpUntil ([this]
                            { return note() == "Muted elsewhere: click to unmute"; },
                            timeoutMs))
        << note();
    EXPECT_TRUE (showsTheInterface()) << "the rate stays in view";

    clickTheNote();
    // No pumping comes between the click and these checks, so the unmute and the cleared note must
    // both be done when mouseUp returns.
    EXPECT_FALSE (isInterfaceMuted());
    EXPECT_EQ (note(), "");
}
} // namespace
