#include "panel/PanelKeyboard.h"

namespace
{
constexpr double fineStepDecibels = 0.5;
constexpr double pageStepDecibels = 6.0;
} // namespace

PanelKeyboard::PanelKeyboard (juce::Component& panelToServe, juce::MenuBarComponent& menuBarToOpen, const juce::Array<Strip>& strips) :
    panel (panelToServe),
    menuBar (menuBarToOpen)
{
    // Tab stays inside the panel and wraps from the master to pair 1/2.
    panel.setWantsKeyboardFocus (true);
    panel.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    panel.addKeyListener (this);

    int order = 1;

    for (const auto& strip : strips)
    {
        strip.group->setExplicitFocusOrder (order++);
        groups.add (strip.group);

        // A press in the strip between the faders is a press on the panel: it focuses no fader.
        strip.group->addMouseListener (this, false);

        int faderOrder = 1;

        for (auto* fader : { &strip.group->leftSlider, &strip.group->rightSlider })
        {
            fader->setWantsKeyboardFocus (true);
            fader->setExplicitFocusOrder (faderOrder++);
            fader->addKeyListener (this);
            faders.add (fader);
        }

        for (auto* key : { strip.leftMute, strip.link, strip.rightMute })
        {
            key->setWantsKeyboardFocus (true);
            key->setExplicitFocusOrder (order++);
            key->addKeyListener (this);
            keys.add (key);
        }
    }
}

PanelKeyboard::~PanelKeyboard()
{
    panel.removeKeyListener (this);

    for (auto* group : groups)
        group->removeMouseListener (this);

    for (auto* fader : faders)
        fader->removeKeyListener (this);

    for (auto* key : keys)
        key->removeKeyListener (this);
}

std::optional<double> PanelKeyboard::faderTarget (const juce::KeyPress& key, const juce::Slider& fader)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    const auto value = fader.getValue();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return value + fineStepDecibels;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return value - fineStepDecibels;
    if (code == juce::KeyPress::pageUpKey)
        return value + pageStepDecibels;
    if (code == juce::KeyPress::pageDownKey)
        return value - pageStepDecibels;
    if (code == juce::KeyPress::endKey)
        return fader.getMinimum();

    // Home stays where it is: the loudest setting is reached only on purpose.
    if (code == juce::KeyPress::homeKey)
        return value;

    return std::nullopt;
}

void PanelKeyboard::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    const auto onlyAlt = modifiers.isAltDown() && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isCommandDown() && ! modifiers.isAnyMouseButtonDown();

    if (onlyAlt)
    {
        altAlone = true;
        return;
    }

    const auto released = altAlone && ! modifiers.isAnyModifierKeyDown();
    altAlone = false;

    if (released)
        openMenuBar();
}

bool PanelKeyboard::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // A key pressed while Alt is held makes it a shortcut, not the menu key.
    altAlone = false;

    if (auto* fader = dynamic_cast<juce::Slider*> (origin); fader != nullptr && faders.contains (fader))
        return moveFader (key, *fader);

    if (auto* button = dynamic_cast<juce::Button*> (origin); button != nullptr && keys.contains (button))
    {
        if (key == juce::KeyPress (juce::KeyPress::spaceKey))
        {
            button->triggerClick();
            return true;
        }

        return false;
    }

    return origin == &panel && handlePanelKey (key);
}

void PanelKeyboard::mouseDown (const juce::MouseEvent&)
{
    panel.grabKeyboardFocus();
}

bool PanelKeyboard::moveFader (const juce::KeyPress& key, juce::Slider& fader)
{
    const auto target = faderTarget (key, fader);

    if (! target.has_value())
        return false;

    // A drag's start re-bases a linked pair on where its faders stand now, which code such as a
    // master move may have changed since the last touch.
    const juce::Slider::ScopedDragNotification drag (fader);
    fader.setValue (*target, juce::sendNotificationSync);
    return true;
}

bool PanelKeyboard::handlePanelKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers();

    if (code == juce::KeyPress::F10Key && ! modifiers.isAnyModifierKeyDown())
    {
        openMenuBar();
        return true;
    }

    // The panel itself holds the focus after a click on no control: Tab goes on from the first
    // control or, backwards, from the last.
    if (code == juce::KeyPress::tabKey && juce::Component::getCurrentlyFocusedComponent() == &panel)
    {
        auto traverser = panel.createKeyboardFocusTraverser();
        const auto controls = traverser->getAllComponents (&panel);

        if (! controls.empty())
            (modifiers.isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();

        return true;
    }

    return false;
}

void PanelKeyboard::openMenuBar()
{
    if (menuBar.isShowing())
        menuBar.showMenu (0);
}
