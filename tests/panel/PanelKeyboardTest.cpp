/*
 * Feeds key presses to the panel's keyboard handler and checks the faders, buttons, stored
 * settings and device volumes that result. The fixtures store settings first and start the panel
 * on them, then press() names the control a key was pressed on and lets the panel settle before
 * anything is read. Most tests need no window; those that open the menu bar call showInWindow
 * first, because a menu stays open only while the process has the focus.
 */
#include "PanelTest.h"

namespace
{
/** The panel in a window of its own, driven by key presses through its window as a user's keys
    arrive. */
/** The panel's keys, handed to it as JUCE hands over a key pressed on a control or on the
    panel. Which control holds the focus is the X server's affair and is tested end to end. */
class PanelKeyboard : public PanelTest
{
protected:
    // Starts with no settings given by the test; MasterThenKey overrides this to supply its own.
    void SetUp() override { startWith ({}); }

    void startWith (const juce::StringPairArray& settings)
    {
        // The settings must be stored before the panel starts, as the start is when they take
        // effect.
        storeSettings (settings);
        startPanel();
    }

    void TearDown() override
    {
        // A menu opened by a test would otherwise still be modal when the next test counts modal
        // components. Settling lets the dismissal run its course.
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
    }

    bool press (juce::Component& on, const juce::KeyPress& key)
    {
        // The result is taken before settling and tells whether the handler used the key; a false
        // means it was left for others.
        const auto used = panel->keyboard->keyPressed (key, &on);
        settle();
        return used;
    }

    bool press (juce::Component& on, int keyCode) { return press (on, juce::KeyPress (keyCode)); }

    // Indices 0 to 3 are the channel pairs and 4 is the master, which is kept apart from
    // sliderGroups.
    SliderStereoGroup& group (int index) const { return index < 4 ? *panel->sliderGroups[index] : *panel->masterSlider; }

    /** A control by its name: a fader as group and side, a key by its own name. */
    static juce::String nameOf (const juce::Component* control)
    {
        // Both faders of a pair carry only their side as a name, so the group's name goes in
        // front: CH12 and Left give CH12Left.
        if (dynamic_cast<const juce::Slider*> (control) != nullptr)
            return control->getParentComponent()->getName() + control->getName();

        return control->getName();
    }

    std::vector<juce::String> tabStops() const
    {
        std::vector<juce::String> names;

        // The order comes from JUCE's own focus traverser for the panel, the one Tab follows, and
        // not from the order in which the controls were added.
        for (auto* control : panel->createKeyboardFocusTraverser()->getAllComponents (panel.get()))
            names.push_back (nameOf (control));

        return names;
    }

    /** The menu bar opens only in a window on the screen that holds the keyboard focus, as a
        window manager gives it to a window the user brings up: JUCE closes a menu at once in a
        process without the focus. */
    void showInWindow()
    {
        // getPeer returns null until the panel is on the desktop, so this has to come before the
        // focus is grabbed.
        panel->addToDesktop (0);
        panel->setVisible (true);
        settle();
        panel->getPeer()->grabFocus();
        // Focus is granted by the window system in its own time, hence the wait for both the
        // process and the window to have it.
        ASSERT_TRUE (pumpUntil ([this]
                                { return juce::Process::isForegroundProcess() && panel->getPeer()->isFocused(); },
                                livenessTimeoutMs));
    }

    // An open popup menu is a modal component in JUCE, so a count above zero stands for an open
    // menu. It tells nothing about which menu it is.
    static bool anyMenuOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }
};

// Within each group come the two faders, then mute, link, mute, and the groups run from left to
// right. A control added to the panel that takes the keyboard focus needs its place here.
const std::vector<juce::String> readingOrder {
    "CH12Left", "CH12Right", "mute1", "link12", "mute2",
    "CH34Left", "CH34Right", "mute3", "link34", "mute4",
    "CH56Left", "CH56Right", "mute5", "link56", "mute6",
    "CH78Left", "CH78Right", "mute7", "link78", "mute8",
    "MasterSliderLeft", "MasterSliderRight", "muteMasterL", "linkMaster", "muteMasterR"
};

TEST_F (PanelKeyboard, TabReachesEveryControlInReadingOrderWithinThePanel)
{
    EXPECT_EQ (tabStops(), readingOrder);
    EXPECT_TRUE (panel->isKeyboardFocusContainer()) << "Tab wraps from the master back to pair 1/2";
    EXPECT_TRUE (panel->getWantsKeyboardFocus()) << "a click on no control focuses the panel itself";
}

TEST_F (PanelKeyboard, ReturnOrSpaceOnThePanelItselfChangesNothing)
{
    // Taken as a baseline, because starting the panel may already have written volumes.
    const auto writesBefore = countVolumeWrites();

    EXPECT_FALSE (press (*panel, juce::KeyPress::returnKey));
    EXPECT_FALSE (press (*panel, juce::KeyPress::spaceKey));

    // The starting state must be intact: LINK buttons on, mutes off. The comparison yields true
    // only while the loop is on the link list.
    for (auto* buttons : { &panel->muteButtons, &panel->linkButtons })
        for (auto* button : *buttons)
            EXPECT_EQ (button->getToggleState(), buttons == &panel->linkButtons) << button->getName();

    EXPECT_EQ (countVolumeWrites(), writesBefore);
}

TEST_F (PanelKeyboard, SpaceOnAMuteMutesAsAClickDoesAndStoresIt)
{
    // One key press reaches both channels, as the linked partner is muted with it. Muting writes
    // -63.5 to the device, the same level the End key takes a fader to.
    EXPECT_TRUE (press (findButton ("mute1"), juce::KeyPress::spaceKey));

    EXPECT_TRUE (findButton ("mute1").getToggleState());
    EXPECT_TRUE (findButton ("mute2").getToggleState()) << "link12 is on";
    EXPECT_EQ (deviceVolume (1), -63.5f);
    EXPECT_EQ (deviceVolume (2), -63.5f);
    EXPECT_EQ (storedValue ("mute1"), "true");

    // The same key also works on a LINK button, here turning it off.
    EXPECT_TRUE (press (findButton ("link12"), juce::KeyPress::spaceKey));
    EXPECT_FALSE (findButton ("link12").getToggleState());
}

//==============================================================================
struct FaderKeyCase
{
    // The name becomes the test's suffix, so it must be unique and made of letters and digits. The
    // two levels are in decibels.
    const char* name;
    int keyCode;
    double start;
    double expected;
};

class FaderKeys : public PanelKeyboard,
                  public ::testing::WithParamInterface<FaderKeyCase>
{
};

TEST_P (FaderKeys, MoveTheFocusedFaderAndItsLinkedPartnerByTheSameAmountAndWriteBoth)
{
    const auto& c = GetParam();
    // Group 1 is CH34, which is why the checks below look at device channels 3 and 4 and at
    // dbLabels[2].
    auto& pair = group (1);
    moveFader (pair.rightSlider, -30.0);
    moveFader (pair.leftSlider, c.start);
    // Read only after both faders are placed, since moving one fader of a linked pair can carry
    // the other along.
    const auto partnerBefore = pair.rightSlider.getValue();

    EXPECT_TRUE (press (pair.leftSlider, c.keyCode));

    // The partner is expected to move by what the fader really moved, not by the key's nominal
    // step. Page Up from -3 stops at 0, so the partner rises by 3 dB and not by 6. Steps of half a
    // decibel are exact in binary, which lets these checks ask for equality.
    EXPECT_EQ (pair.leftSlider.getValue(), c.expected);
    EXPECT_EQ (pair.rightSlider.getValue(), partnerBefore + (c.expected - c.start)) << "the pair kept its offset";
    EXPECT_EQ (deviceVolume (3), (float) c.expected);
    EXPECT_EQ (deviceVolume (4), (float) pair.rightSlider.getValue());
    EXPECT_EQ (panel->dbLabels[2]->getText(), juce::String (c.expected, 1) + " dB");
}

// The Home case expects its starting value back, yet the test still requires the key to be
// reported as used: it is swallowed without moving the fader. Up and Right share a step of 0.5 dB,
// as do Down and Left, and the page keys move 6 dB.
INSTANTIATE_TEST_SUITE_P (PanelKeyboard,
                          FaderKeys,
                          ::testing::Values (FaderKeyCase { "UpIsHalfADecibelUp", juce::KeyPress::upKey, -20.0, -19.5 },
                                             FaderKeyCase { "DownIsHalfADecibelDown", juce::KeyPress::downKey, -20.0, -20.5 },
                                             FaderKeyCase { "RightIsLikeUp", juce::KeyPress::rightKey, -20.0, -19.5 },
                                             FaderKeyCase { "LeftIsLikeDown", juce::KeyPress::leftKey, -20.0, -20.5 },
                                             FaderKeyCase { "PageUpIsSixDecibelsUp", juce::KeyPress::pageUpKey, -20.0, -14.0 },
                                             FaderKeyCase { "PageDownIsSixDecibelsDown", juce::KeyPress::pageDownKey, -20.0, -26.0 },
                                             FaderKeyCase { "PageUpStopsAtTheTop", juce::KeyPress::pageUpKey, -3.0, 0.0 },
                                             FaderKeyCase { "EndGoesToTheFloor", juce::KeyPress::endKey, -20.0, -63.5 },
                                             FaderKeyCase { "HomeNeverJumpsToTheTop", juce::KeyPress::homeKey, -20.0, -20.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

/** Every channel stored at -20 dB, so that the master, which starts at the loudest, stands there too. */
class MasterThenKey : public PanelKeyboard
{
protected:
    void SetUp() override
    {
        // The keys are group name plus side, CH12Left to CH78Right, the same names the tab order
        // uses.
        juce::StringPairArray settings;

        for (const auto* name : { "CH12", "CH34", "CH56", "CH78" })
            for (const auto* side : { "Left", "Right" })
                settings.set (juce::String (name) + side, "-20.0");

        startWith (settings);
    }
};

TEST_F (MasterThenKey, AKeyOnALinkedFaderKeepsThePairsOffsetFromWhereTheMasterLeftIt)
{
    // Confirms the premise first: with the channels stored at -20 the master must stand there too,
    // or the 10 dB move below would mean something else.
    ASSERT_EQ (panel->masterSlider->leftSlider.getValue(), -20.0);
    moveFader (panel->masterSlider->leftSlider, -10.0);
    ASSERT_EQ (group (0).leftSlider.getValue(), -10.0) << "the master moved the channels 10 dB up";
    ASSERT_EQ (group (0).rightSlider.getValue(), -10.0);

    // The channels were moved by the master and not by their own faders, so the key must work from
    // -10, where they now stand. An offset remembered from before that move would send the partner
    // elsewhere.
    press (group (0).leftSlider, juce::KeyPress::upKey);

    EXPECT_EQ (group (0).leftSlider.getValue(), -9.5);
    EXPECT_EQ (group (0).rightSlider.getValue(), -9.5) << "the partner moved with it, not to 0 dB";
    EXPECT_EQ (deviceVolume (2), -9.5f);
}

//==============================================================================
TEST_F (PanelKeyboard, F10OpensTheMenuBar)
{
    // Without the window and its focus the menu would close at once and the count below would be
    // zero.
    showInWindow();
    EXPECT_TRUE (press (*panel, juce::KeyPress::F10Key));
    EXPECT_TRUE (anyMenuOpen());
}

TEST_F (PanelKeyboard, AltPressedAndLetGoAloneOpensTheMenuBarButNotAsPartOfAShortcut)
{
    showInWindow();
    // Plays Alt down, X, Alt up. The X in between must cancel the menu, although the release looks
    // the same as that of Alt alone.
    panel->modifierKeysChanged (juce::ModifierKeys::altModifier);
    press (group (0).leftSlider, juce::KeyPress ('x', juce::ModifierKeys::altModifier, 'x'));
    panel->modifierKeysChanged ({});
    settle();
    EXPECT_FALSE (anyMenuOpen()) << "Alt+X is no menu key";

    // The same press and release without a key between does open it, which also shows that the
    // earlier shortcut left nothing behind to block the next Alt.
    panel->modifierKeysChanged (juce::ModifierKeys::altModifier);
    panel->modifierKeysChanged ({});
    settle();
    EXPECT_TRUE (anyMenuOpen());
}
} // namespace
