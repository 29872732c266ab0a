// Google Test first: the X headers define names such as None that it uses.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowProbe.h"
#include "controls/QueuedWindowEvents.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class ClosableWindow final : public juce::Component
{
public:
    ClosableWindow()
    {
        setBounds (40, 40, 200, 120);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~ClosableWindow() override { removeFromDesktop(); }

    void userTriedToCloseWindow() override { closeRequested = true; }

    ::Window getWindowId() const { return (::Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle(); }

    bool closeRequested = false;
};

/** The window manager's close request, sent from a connection of its own as the manager would;
    the server has dealt it out when this returns. */
void sendCloseRequest (::Window window)
{
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    WindowProbe (other).requestClose (window);
    XSync (other, False);
    XCloseDisplay (other);
}

/** A round trip on the panel's own connection, as a tooltip's pointer query makes: Xlib reads the
    events that came before the reply into its queue, and the socket has nothing more to read. */
int roundTripOnThePanelsConnection()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XSync (display, False);
    return XEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (QueuedWindowEvents, ACloseRequestThatXlibReadAheadDuringARoundTripStillReachesTheWindow)
{
    ClosableWindow window;
    pumpUntil ([&window]
               { return window.isShowing(); },
               2000);
    pumpMessages (50); // the mapping's own events are dispatched and out of the way
    const QueuedWindowEvents queuedWindowEvents;

    sendCloseRequest (window.getWindowId());
    ASSERT_GT (roundTripOnThePanelsConnection(), 0) << "the request waits in Xlib's queue";

    EXPECT_TRUE (pumpUntil ([&window]
                            { return window.closeRequested; },
                            2000));
}
