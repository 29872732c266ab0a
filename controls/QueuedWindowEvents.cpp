#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "controls/QueuedWindowEvents.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

// An event is caught in Xlib's queue only when it arrives during a round trip, and any later
// event brings it out; so a rare look suffices, and one every 20 ms was seen to add a quarter
// to the panel's processor time at rest.
QueuedWindowEvents::QueuedWindowEvents()
{
    ticker->add (*this);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    ticker->remove (*this);
}

void QueuedWindowEvents::tick()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int queued = 0;

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        queued = x11.xEventsQueued (display, QueuedAlready);
    }

    if (queued == 0)
        return;

    // The callback JUCE runs when the socket is readable: it reads until Xlib's queue is empty.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
}
