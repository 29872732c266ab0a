/*
 * Gives the control tests small synthetic images, mouse events and a log of broadcast action
 * messages. JUCE delivers action messages asynchronously, so the log runs the message loop through
 * flushMessageQueue before it reports or clears. Call these on the message thread.
 */
#include "ControlsTestHelpers.h"

#include "support/MessageLoop.h"

juce::Image makeKnob (juce::Colour body)
{
    juce::Image knob (juce::Image::RGB, knobWidth, knobHeight, true);
    juce::Graphics g (knob);
    g.fillAll (body);
    g.setColour (body.darker (0.8f));
    g.fillRect (0, knobGrooveRow, knobWidth, 1);
    return knob;
}

juce::Image makeStripedStrip (int width, int height, juce::Colour even, juce::Colour odd)
{
    juce::Image strip (juce::Image::ARGB, width, height, true);

    for (auto y = 0; y < height; ++y)
        for (auto x = 0; x < width; ++x)
            strip.setPixelAt (x, y, y % 2 == 0 ? even : odd);

    return strip;
}

ActionLog::ActionLog (juce::ActionBroadcaster& broadcasterToWatch) :
    broadcaster (broadcasterToWatch)
{
    // The broadcaster is held by reference and the destructor unregisters from it, so it must
    // outlive the log.
    broadcaster.addActionListener (this);
}

ActionLog::~ActionLog()
{
    broadcaster.removeActionListener (this);
}

void ActionLog::actionListenerCallback (const juce::String& message)
{
    messages.add (message);
}

juce::StringArray ActionLog::delivered()
{
    flushMessageQueue();
    return messages;
}

void ActionLog::clear()
{
    // Without this, messages sent before the call would arrive later and show up in the next
    // delivered().
    flushMessageQueue();
    messages.clear();
}

void flushMessageQueue()
{
    // The queue is first in, first out: once this marker has run, everything before it has too.
    auto reached = std::make_shared<bool> (false);
    // The lambda shares ownership of the flag, so a marker that runs after the wait has given up
    // still writes to valid memory.
    juce::MessageManager::callAsync ([reached]
                                     { *reached = true; });
    pumpUntil ([reached]
               { return *reached; },
               10000);
}

// Both points are relative to the component. The event counts as a drag when they differ, and as a
// plain click when they are equal.
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> pressedAt, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now,
             clicks, position != pressedAt };
}

// Stops at the first pixel with any alpha; an image without pixels counts as blank.
bool isBlank (const juce::Image& image)
{
    for (auto y = 0; y < image.getHeight(); ++y)
        for (auto x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}
