/*
 * Drives the panel's three menus against a simulated audio interface, comparing the ticks, the
 * read-out and the rates the devices end up with. The fixture can replace the one interface by an
 * input and an output object, so that the two directions may disagree about the rate. A forwarding
 * machine laid over the simulated one falsifies a single rate read and counts rate writes; the
 * tests install it before startPanel(), so that the panel's start goes through it too. Selecting a
 * rate or resetting finishes after the call returns, so tests pump messages before they check the
 * outcome.
 */
#include "PanelTest.h"
#include "support/ForwardingMachine.h"

#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

#include <atomic>
#include <cmath>

namespace
{
// Returns a copy, because callers pass a temporary menu that may be gone when they read the item.
// The iterator also descends into submenus; if an id occurs twice, the first one wins.
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().itemID == id)
            return items.getItem();

    return std::nullopt;
}

/** The ticked rates (ids from 8448 on): Config's other items have ticks of their own. */
juce::Array<int> tickedItems (const juce::PopupMenu& menu)
{
    // Collects all ticked rates instead of stopping at the first, so a comparison with { 8449 }
    // also fails when a second rate is ticked by mistake.
    juce::Array<int> ticked;

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().isTicked && items.getItem().itemID >= 8448)
            ticked.add (items.getItem().itemID);

    return ticked;
}

/** Runs a step on the message thread every few milliseconds until the step says it is done. */
class ConditionPoller final : private juce::Timer
{
public:
    // The step does not run inside the constructor, only from the message loop. That includes a
    // modal loop, which lets a step act while the call that opened a window is still blocked.
    explicit ConditionPoller (std::function<bool()> stepToRun) :
        step (std::move (stepToRun))
    {
        startTimer (5);
    }

    // The Timer base is destroyed after the members, so the timer has to stop here, before the
    // step it calls goes away.
    ~ConditionPoller() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (step())
            stopTimer();
    }

    std::function<bool()> step;
};

/** The simulated machine, except that one object's next rate read answers a value no interface
    has, as an interface caught in the middle of a change may; it also counts the rate writes,
    and those made on the message thread. */
class RateGlitchingMachine final : public ForwardingMachine
{
public:
    using ForwardingMachine::ForwardingMachine;

    // Arms one false answer. The object is stored last because it is what a reading thread claims:
    // once it sees the object, the matching rate is already in place.
    void answerNextRateRead (platform::ObjectId object, double rate)
    {
        glitchRate = rate;
        glitchObject = object;
    }

    platform::Status getAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, platform::PropertyValue& value) override
    {
        // The real read comes first, so a read that fails keeps its status and does not use up the
        // armed answer.
        const auto status = ForwardingMachine::getAudioProperty (object, address, value);

        // Comparing and clearing in one atomic step gives the false rate to a single read, even
        // when two threads ask at once. A failed exchange overwrites object, which is harmless as
        // the parameter is a copy no longer needed here.
        if (status == 0 && address.selector == kAudioDevicePropertyNominalSampleRate && glitchObject.compare_exchange_strong (object, 0))
            value = glitchRate.load();

        return status;
    }

    platform::Status setAudioProperty (platform::ObjectId object, const platform::PropertyAddress& address, const platform::PropertyValue& value) override
    {
        // Counts before forwarding, so a write the device refuses counts as well. The tests with a
        // stuck input side depend on that.
        if (address.selector == kAudioDevicePropertyNominalSampleRate)
        {
            ++rateWrites;
            rateWritesOnMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
        }

        return ForwardingMachine::setAudioProperty (object, address, value);
    }

private:
    std::atomic<platform::ObjectId> glitchObject { 0 };
    std::atomic<double> glitchRate { 0.0 };

public:
    // Atomic because rate writes may come from another thread while the test polls the counts.
    std::atomic<int> rateWrites { 0 }, rateWritesOnMessageThread { 0 };
};

class PanelMenu : public PanelTest
{
protected:
    // Builds the menu anew on each call, so ticks reflect the state at that moment. Index 0 is
    // File, 1 is Config and 2 is Help.
    juce::PopupMenu menu (int index) { return panel->getMenuForIndex (index, panel->getMenuBarNames()[index]); }
    juce::String readOut() const { return panel->sampleRateLabel->getText(); }

    /** The interface as two audio objects, one per direction, each at its own rate. */
    std::pair<platform::ObjectId, platform::ObjectId> splitSides (double inputRate, double outputRate)
    {
        // The combined interface has to go first, or the panel would find it beside its two
        // halves. The uid suffixes keep the halves distinct, and clearing one stream list on each
        // leaves it a single direction. Afterwards pelvanoAudio names the output half.
        machine->removeAudioDevice (pelvanoAudio);

        auto input = platform::pelvanoAudioDevice();
        input.uid += ":in";
        input.outputStreams.clear();
        input.nominalRate = inputRate;

        auto output = platform::pelvanoAudioDevice();
        output.uid += ":out";
        output.inputStreams.clear();
        output.nominalRate = outputRate;

        const auto in = machine->addAudioDevice (input);
        pelvanoAudio = machine->addAudioDevice (output);
        return { in, pelvanoAudio };
    }

    // The object must still be on the machine, since the result is dereferenced unchecked.
    double rateOf (platform::ObjectId object) { return machine->findAudioDevice (object)->nominalRate; }

    /** Starts the panel on split sides whose input takes no other rate, its rate writes counted;
        the machine that counts them and the output side. */
    std::pair<std::shared_ptr<RateGlitchingMachine>, platform::ObjectId> startWithTheInputSideStuckAt (double inputRate, double outputRate)
    {
        // The counting machine and the restricted rates are both in place before the panel starts,
        // so the writes made on arrival are counted and the input already refuses them.
        const auto [input, output] = splitSides (inputRate, outputRate);
        const auto watched = std::make_shared<RateGlitchingMachine> (machine);
        platform::setMachine (watched);
        machine->setAcceptedRates (input, { inputRate });
        startPanel();
        return { watched, output };
    }
};

TEST_F (PanelMenu, TheMenusHoldEveryItemWithItsExactText)
{
    startPanel();
    EXPECT_EQ (panel->getMenuBarNames(), juce::StringArray ({ "File", "Config", "Help" }));

    // The five-digit rates have two spaces before Hz, which makes "44100  Hz" as long as "176400
    // Hz". The comparison below is exact, so the padding matters.
    const struct
    {
        int menu, id;
        const char* text;
    } items[] = {
        { 0, 8192, "Always on top" },
        { 0, 8193, "Sound Settings" },
        { 0, 8194, "Exit" },
        { 1, 8195, "Factory Defaults" },
        { 1, 8448, "44100  Hz" },
        { 1, 8449, "48000  Hz" },
        { 1, 8450, "88200  Hz" },
        { 1, 8451, "96000  Hz" },
        { 1, 8452, "176400 Hz" },
        { 1, 8453, "192000 Hz" },
        { 2, 8199, "About" },
    };

    for (const auto& item : items)
    {
        const auto found = findItem (menu (item.menu), item.id);
        // Has to be an ASSERT, because the next lines dereference the result.
        ASSERT_TRUE (found.has_value()) << item.id;
        EXPECT_EQ (found->text, item.text);
        EXPECT_TRUE (found->isEnabled);
    }
}

TEST_F (PanelMenu, BuildingConfigBringsTheInputSideToTheOutputRateAndTicksIt)
{
    const auto [input, output] = splitSides (44100.0, 48000.0);
    startPanel();

    // The output side decides: the input moves from 44100 to 48000 and not the other way round.
    // Both rates are checked before this test builds a menu itself.
    EXPECT_EQ (rateOf (input), 48000.0);
    EXPECT_EQ (rateOf (output), 48000.0);
    EXPECT_EQ (tickedItems (menu (1)), juce::Array<int> (8449));
    EXPECT_EQ (readOut(), "Sample Rate: 48000 Hz");
}

TEST_F (PanelMenu, WhenTheSidesCannotBeAlignedNothingIsTickedAndTheReadOutShowsNoRate)
{
    const auto [input, output] = splitSides (44100.0, 48000.0);
    // With 44100 as its only accepted rate, the input cannot follow the output to 48000, so the
    // disagreement lasts.
    machine->setAcceptedRates (input, { 44100.0 });
    startPanel();

    EXPECT_EQ (rateOf (input), 44100.0);
    EXPECT_TRUE (tickedItems (menu (1)).isEmpty());
    EXPECT_EQ (readOut(), "Sample Rate: ");
}

TEST_F (PanelMenu, ARateTheMenuDoesNotOfferTicksNothingButIsShown)
{
    // Both directions belong to one object here, so they agree on 32000. The rate is therefore
    // shown, although no item exists to tick.
    EXPECT_EQ (machine->setNominalRate (pelvanoAudio, 32000.0), 0);
    startPanel();

    EXPECT_TRUE (tickedItems (menu (1)).isEmpty());
    EXPECT_EQ (readOut(), "Sample Rate: 32000 Hz");
}

class RatesThatAreNoNumberOfHertz : public PanelMenu, public ::testing::WithParamInterface<double>
{
};

TEST_P (RatesThatAreNoNumberOfHertz, TickNothingAndShowNoRate)
{
    // Both sides hold 48000, which would normally tick 8449. A missing tick can thus only come
    // from the false read.
    const auto [input, output] = splitSides (48000.0, 48000.0);
    const auto glitching = std::make_shared<RateGlitchingMachine> (machine);
    platform::setMachine (glitching);
    startPanel();

    // The sides then disagree, so the menu brings them together; they agree at once, on the rate they held.
    glitching->answerNextRateRead (output, GetParam());
    // The menu is built once and kept: the false answer serves a single read, so a second build
    // would see 48000 again and tick it.
    const auto config = menu (1);

    EXPECT_TRUE (tickedItems (config).isEmpty());
    EXPECT_EQ (readOut(), "Sample Rate: ");
    // The false rate must not have been passed on to the input side.
    EXPECT_EQ (rateOf (input), 48000.0);
}

// The name generator has to test for NaN first, since NaN > 0 is false and the case would
// otherwise be named MinusInfinite, like the third one.
INSTANTIATE_TEST_SUITE_P (Table, RatesThatAreNoNumberOfHertz,
                          ::testing::Values (std::nan (""), HUGE_VAL, -HUGE_VAL),
                          [] (const auto& info)
                          { return std::isnan (info.param) ? std::string ("NotANumber") : std::string (info.param > 0 ? "Infinite" : "MinusInfinite"); });

TEST_F (PanelMenu, ARefusedRateShowsNoRateAtOnceAndTheDevicesRateAfterTheRebuild)
{
    machine->setAcceptedRates (pelvanoAudio, { 44100.0, 48000.0 });
    startPanel();

    // 8453 is 192000 Hz, which the device was just told to refuse. The read-out is checked before
    // any message is pumped, to catch the blank state between the selection and the rebuild.
    panel->menuItemSelected (8453, 1);
    EXPECT_EQ (readOut(), "Sample Rate: ");

    settle();
    EXPECT_EQ (readOut(), "Sample Rate: 48000 Hz");
    EXPECT_EQ (tickedItems (menu (1)), juce::Array<int> (8449));
    EXPECT_EQ (rateOf (pelvanoAudio), 48000.0);
}

TEST_F (PanelMenu, SelectingARateSetsTheInterfaceAndTheReadOut)
{
    startPanel();

    panel->menuItemSelected (8451, 1);
    // The read-out follows once messages are handled, so the test waits for it before it looks at
    // the device and the tick.
    EXPECT_TRUE (pumpUntil ([this]
                            { return readOut() == "Sample Rate: 96000 Hz"; },
                            10000))
        << readOut();
    EXPECT_EQ (rateOf (pelvanoAudio), 96000.0);
    EXPECT_EQ (tickedItems (menu (1)), juce::Array<int> (8451));
}

// A storm of rate changes rebuilds the menus hundreds of times a second: each build only reads.
TEST_F (PanelMenu, BuildingTheConfigMenuWritesNoRateWhileTheSidesDisagree)
{
    const auto [watched, output] = startWithTheInputSideStuckAt (48000.0, 48000.0);
    // The input accepts 48000 only, so moving the output to 96000 creates a disagreement the panel
    // cannot resolve.
    EXPECT_EQ (machine->setNominalRate (output, 96000.0), 0);
    settle();
    // Taken after settle(), so that the panel's own attempts to answer the rate change are not
    // blamed on the menu builds.
    const auto writesBefore = watched->rateWrites.load();

    for (int i = 0; i < 20; ++i)
        menu (1);

    EXPECT_EQ (watched->rateWrites, writesBefore);
    EXPECT_TRUE (tickedItems (menu (1)).isEmpty());
}

// Bringing the sides together can wait 300 ms for the second one: that wait must not hold the window.
TEST_F (PanelMenu, NoRateChangeWaitsOnTheMessageThread)
{
    const auto [watched, output] = startWithTheInputSideStuckAt (44100.0, 48000.0);

    panel->menuItemSelected (8451, 1);
    panel->setFactoryDefaults();
    // Six is three rounds of two sides, counting the writes the stuck input refuses. The capture
    // is spelled with an initialiser because a structured binding cannot be captured by name
    // before C++20.
    EXPECT_TRUE (pumpUntil ([watched = watched]
                            { return watched->rateWrites >= 6; },
                            10000))
        << "the arrival, the selection and the reset each write both sides";
    settle();

    EXPECT_EQ (watched->rateWritesOnMessageThread, 0);
}

TEST_F (PanelMenu, ARateChangedByAnotherProgramReachesTheReadOutWithoutOpeningAMenu)
{
    startPanel();

    // Changes the rate on the machine itself, past the panel, which has to learn of it from the
    // device's notification.
    EXPECT_EQ (machine->setNominalRate (pelvanoAudio, 88200.0), 0);
    EXPECT_TRUE (pumpUntil ([this]
                            { return readOut() == "Sample Rate: 88200 Hz"; },
                            10000))
        << readOut();
}

TEST_F (PanelMenu, AlwaysOnTopTwiceRestoresTheWindowAndTheTickFollows)
{
    startPanel();
    EXPECT_FALSE (findItem (menu (0), 8192)->isTicked) << "a panel without a window is never on top";
    // No window holds the panel yet. Nothing is checked afterwards; the selection merely has to
    // get through without one.
    panel->menuItemSelected (8192, 0);

    juce::DocumentWindow window ("host", juce::Colours::black, 0);
    window.setContentNonOwned (panel.get(), true);
    window.addToDesktop();
    // The later checks compare with this value instead of assuming that a new window starts out
    // not on top.
    const auto before = window.isAlwaysOnTop();

    panel->menuItemSelected (8192, 0);
    EXPECT_NE (window.isAlwaysOnTop(), before);
    EXPECT_EQ (findItem (menu (0), 8192)->isTicked, window.isAlwaysOnTop());

    panel->menuItemSelected (8192, 0);
    EXPECT_EQ (window.isAlwaysOnTop(), before);
    EXPECT_EQ (findItem (menu (0), 8192)->isTicked, before);

    // The fixture owns the panel, which outlives this window, so it is taken out before the window
    // is destroyed.
    window.clearContentComponent();
}

/** The alert box the panel has open, if any. */
juce::AlertWindow* openAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Index 0 is the topmost modal component, so with several alerts open the newest is returned.
    // Modal components of other kinds are skipped.
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            return alert;

    return nullptr;
}

struct FactoryDefaultsAnswer
{
    const char* name;
    const char* button;
    // Expected of both the right fader of the 3/4 pair and device channel 4, in dB.
    double expectedFader;
};

class FactoryDefaultsFromTheMenu : public PanelMenu, public ::testing::WithParamInterface<FactoryDefaultsAnswer>
{
};

TEST_P (FactoryDefaultsFromTheMenu, AskFirstAndResetOnlyWhenTheUserAgrees)
{
    startPanel();
    // Moves away from the default of 0.0, so that a reset and a cancel end in different values.
    moveFader (panel->ch34->rightSlider, -20.0);

    panel->menuItemSelected (8195, 1);
    settle();

    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr) << "the reset did not ask";
    EXPECT_EQ (alert->getName(), "Factory Defaults");
    EXPECT_EQ (panel->ch34->rightSlider.getValue(), -20.0) << "reset before the answer";
    EXPECT_EQ (deviceVolume (4), -20.0f) << "reset before the answer";

    alert->triggerButtonClick (GetParam().button);
    // The click is handled through the message loop, so the box closes later. The settle() after
    // it lets the effects of the answer reach the device.
    ASSERT_TRUE (pumpUntil ([]
                            { return openAlert() == nullptr; },
                            10000));
    settle();

    EXPECT_EQ (panel->ch34->rightSlider.getValue(), GetParam().expectedFader);
    EXPECT_EQ (deviceVolume (4), (float) GetParam().expectedFader);
}

INSTANTIATE_TEST_SUITE_P (Answers, FactoryDefaultsFromTheMenu,
                          ::testing::Values (FactoryDefaultsAnswer { "Reset", "Reset", 0.0 }, FactoryDefaultsAnswer { "Cancel", "Cancel", -20.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (PanelMenu, AboutOpensAtThePanelsLeftEdgeFiftyPixelsBelowItsTopAndClosesWithItsButton)
{
    startPanel();

    juce::DocumentWindow window ("host", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned (panel.get(), true);
    // A position away from the screen's origin tells a placement relative to the panel from a
    // fixed one.
    window.setTopLeftPosition (140, 90);
    window.setVisible (true);

    juce::Point<int> shownAt;
    bool wasShowing = false, letGo = false;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    // Looks at the open window from inside its modal loop as soon as it shows, then presses its
    // close button. A loop still running at the deadline is ended, so that it cannot hang the test.
    ConditionPoller poller ([&]
                            {
        // The flag limits this branch to one pass, so the position is read once and the button
        // clicked once.
        if (! wasShowing && panel->aboutWindow->isShowing())
        {
            wasShowing = true;
            shownAt = panel->aboutWindow->getScreenPosition();
            panel->aboutContent->closeButton->triggerClick();
        }

        // Goes on polling after the click as well, in case the click fails to end the loop. The
        // poller is declared after the variables it captures by reference, so it is destroyed
        // before them.
        if (juce::Time::getMillisecondCounter() < deadline)
            return false;

        letGo = true;
        panel->aboutWindow->exitModalState (0);
        return true; });

    EXPECT_EQ (panel->aboutWindow, nullptr) << "made at the start, before anyone asked for it";
    // Blocks until the modal loop ends; the poller does its work during this call.
    panel->menuItemSelected (8199, 2);

    EXPECT_TRUE (wasShowing);
    EXPECT_FALSE (letGo) << "the close button did not end the modal loop";
    EXPECT_EQ (shownAt, panel->getScreenPosition().translated (0, 50));
    EXPECT_FALSE (panel->aboutWindow->isVisible()) << "hidden, not deleted";
    EXPECT_EQ (panel->aboutWindow->getContentComponent(), panel->aboutContent.get());

    window.clearContentComponent();
}
} // namespace
