/*
 * Keeps a ring around the focused control by listening to the desktop for focus changes and to the
 * control for moves and visibility. Both routes end in place(), which works out the ring's bounds
 * afresh or hides it. At most one control is listened to at a time.
 */
#include "controls/FocusRing.h"

namespace
{
// The legend colour of the artwork, over a dark edge, so the ring reads on metal and on a lit key alike.
const juce::Colour ringColour { 0xffd3d7dc };
const juce::Colour edgeColour { 0xc0060607 };
} // namespace

FocusRing::FocusRing (juce::Component& areaToWatch) :
    area (areaToWatch)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAlwaysOnTop (true);
    area.addChildComponent (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    follow (nullptr);
}

void FocusRing::paint (juce::Graphics& g)
{
    // A 3-unit stroke reaches 1.5 units either side of its path, so this inset keeps it inside the
    // bounds.
    const auto ring = getLocalBounds().toFloat().reduced (1.5f);
    g.setColour (edgeColour);
    g.drawRoundedRectangle (ring, 4.0f, 3.0f);
    g.setColour (ringColour);
    g.drawRoundedRectangle (ring, 4.0f, 1.5f);
}

void FocusRing::globalFocusChanged (juce::Component* focused)
{
    follow (focused != nullptr && focused != &area && area.isParentOf (focused) ? focused : nullptr);
}

void FocusRing::componentMovedOrResized (juce::Component&, bool, bool)
{
    place();
}

void FocusRing::componentVisibilityChanged (juce::Component&)
{
    place();
}

void FocusRing::follow (juce::Component* control)
{
    // The safe pointer is null once the control has been deleted, so no dead control is touched
    // here.
    if (auto* previous = target.getComponent())
        previous->removeComponentListener (this);

    target = control;

    if (control != nullptr)
        control->addComponentListener (this);

    place();
}

void FocusRing::place()
{
    auto* control = target.getComponent();

    if (control == nullptr || ! control->isShowing())
    {
        setVisible (false);
        return;
    }

    // A control's bounds are in its parent's coordinates, hence the conversion from the parent: a
    // direct child at (10, 10) sized 20 × 20 gets a ring at (7, 7) sized 26 × 26.
    setBounds (area.getLocalArea (control->getParentComponent(), control->getBounds()).expanded (margin));
    toFront (false);
    setVisible (true);
}
