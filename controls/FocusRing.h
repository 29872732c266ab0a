#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ring around the control that has the keyboard focus, drawn over the panel's artwork.

    It follows the focus within the component it is given (its parent) and hides while the focus
    is elsewhere, on the parent itself or in no control at all. It takes no clicks and draws
    nothing but the ring.
*/
class FocusRing final : public juce::Component,
                        private juce::FocusChangeListener,
                        private juce::ComponentListener
{
public:
    explicit FocusRing (juce::Component& area);
    ~FocusRing() override;

    /** The control the ring stands around, or null. */
    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics& g) override;

    /** How far the ring stands off the control's edge. */
    static constexpr int margin = 3;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentVisibilityChanged (juce::Component&) override;

    void follow (juce::Component* control);
    void place();

    juce::Component& area;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};
