#pragma once

#include <juce_events/juce_events.h>

/** Hands JUCE the window events that Xlib has already taken off the display connection.

    JUCE reads X events when the connection's socket becomes readable. But a call on the message
    thread that waits for the X server's reply (the pointer's position for a tooltip, a window
    property) makes Xlib read everything that arrived before the reply, events included, into its
    own queue. The socket is then empty, and those events (a click, the close request of the
    window manager) wait for whatever the server sends next, which for an idle panel is nothing.
    A short timer looks into that queue and lets JUCE dispatch what it finds.
*/
class QueuedWindowEvents final : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

private:
    void timerCallback() override;
};
