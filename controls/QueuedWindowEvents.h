#pragma once

#include "controls/SharedTicker.h"

/** Hands JUCE the window events that Xlib has already taken off the display connection.

    JUCE reads X events when the connection's socket becomes readable. But a call on the message
    thread that waits for the X server's reply (the pointer's position for a tooltip, a window
    property) makes Xlib read everything that arrived before the reply, events included, into its
    own queue. The socket is then empty, and those events (a click, the close request of the
    window manager) wait for whatever the server sends next, which for an idle panel is nothing.
    A look into that queue lets JUCE dispatch what it finds. It runs on the pointer's ticker,
    right after the fader groups have asked where the pointer is, so it costs no wake-up of its own.
*/
class QueuedWindowEvents final : private SharedTicker::Client
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

private:
    void tick() override;

    juce::SharedResourcePointer<PointerTicker> ticker;
};
