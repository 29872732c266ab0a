#pragma once

#include "controls/SliderStereoGroup.h"

/** The panel from the keyboard: which controls Tab reaches and in what order, what the keys do
    on a focused fader or key, and the menu bar's keys.

    Every change goes the way the mouse's does: a fader key moves the fader as a short drag does
    (drag start, value change, drag end), so a linked pair keeps its offset from where the pair
    stands now; Space clicks a focused key as a click does.
*/
class PanelKeyboard final : public juce::KeyListener,
                            private juce::MouseListener
{
public:
    /** One pair's controls in reading order: its group (left fader, right fader), then M, LINK, M. */
    struct Strip
    {
        SliderStereoGroup* group;
        juce::Button* leftMute;
        juce::Button* link;
        juce::Button* rightMute;
    };

    /** Tab walks the strips in the order given; the panel itself takes the focus where a click
        lands on no control, so that Return or Space there does nothing. */
    PanelKeyboard (juce::Component& panel, juce::MenuBarComponent& menuBar, const juce::Array<Strip>& strips);
    ~PanelKeyboard() override;

    /** Alt pressed and let go on its own opens the menu bar, as F10 does. */
    void modifierKeysChanged (const juce::ModifierKeys& modifiers);

    /** A key on one of the panel's controls, or on the panel itself; true when it was used. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    static std::optional<double> faderTarget (const juce::KeyPress& key, const juce::Slider& fader);
    void mouseDown (const juce::MouseEvent& e) override;

    bool moveFader (const juce::KeyPress& key, juce::Slider& fader);
    bool handlePanelKey (const juce::KeyPress& key);
    void openMenuBar();

    juce::Component& panel;
    juce::MenuBarComponent& menuBar;
    juce::Array<juce::Slider*> faders;
    juce::Array<juce::Button*> keys;
    juce::Array<SliderStereoGroup*> groups;
    bool altAlone = false;

    JUCE_DECLARE_NON_COPYABLE (PanelKeyboard)
};
