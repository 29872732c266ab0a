#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

constexpr int knobWidth = 22, knobHeight = 33, knobGrooveRow = 16;

/** A stand-in for the artwork's knob: a flat cap of one colour with a dark groove across the row
    that marks the value position. */
juce::Image makeKnob (juce::Colour body);

/** An opaque strip whose every row has its own colour, so any shift or blur shows. */
juce::Image makeStripedStrip (int width, int height, juce::Colour even, juce::Colour odd);

/** Collects the action messages of one broadcaster. */
class ActionLog final : public juce::ActionListener
{
public:
    explicit ActionLog (juce::ActionBroadcaster& broadcaster);
    ~ActionLog() override;

    void actionListenerCallback (const juce::String& message) override;

    /** Lets every message already sent arrive, then returns all received so far. */
    juce::StringArray delivered();

    /** Lets pending messages arrive and forgets them. */
    void clear();

private:
    juce::ActionBroadcaster& broadcaster;
    juce::StringArray messages;
};

/** Runs the message loop until everything posted before this call has been handled. */
void flushMessageQueue();

/** A mouse event on the component at `position`, pressed at `pressedAt`. */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> pressedAt, int clicks = 1);

/** True when every pixel of the image is fully transparent. */
bool isBlank (const juce::Image& image);

namespace juce
{
// Readable failure messages for the JUCE types the tests compare.
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "{ " << strings.joinIntoString (", ") << " }";
}
inline void PrintTo (const Colour& colour, std::ostream* os)
{
    *os << colour.toString();
}
inline void PrintTo (const Rectangle<int>& rectangle, std::ostream* os)
{
    *os << rectangle.toString();
}
} // namespace juce
