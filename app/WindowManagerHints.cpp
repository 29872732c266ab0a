#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/WindowManagerHints.h"

namespace
{
::Display* getDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Window getWindow (juce::ComponentPeer& peer)
{
    return (::Window) peer.getNativeHandle();
}
} // namespace

void windowmanager::setSizeLimits (juce::ComponentPeer& peer, juce::Point<int> minimum, juce::Point<int> maximum)
{
    auto* display = getDisplay();

    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (auto* hints = x11.xAllocSizeHints())
    {
        // The place and size are given again: the hints are one property, written whole. The
        // manager counts screen pixels, JUCE's own factor times the peer's units; the limits are
        // in the window's layout units, which the desktop's scale stretches into the peer's.
        const auto factor = peer.getPlatformScaleFactor();
        const auto limitsFactor = factor * peer.getComponent().getDesktopScaleFactor();
        const auto bounds = (peer.getBounds().toDouble() * factor).toNearestInt();
        minimum = (minimum.toDouble() * limitsFactor).roundToInt();
        maximum = (maximum.toDouble() * limitsFactor).roundToInt();
        hints->flags = USSize | USPosition | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        hints->width = bounds.getWidth();
        hints->height = bounds.getHeight();
        hints->min_width = minimum.x;
        hints->min_height = minimum.y;
        hints->max_width = maximum.x;
        hints->max_height = maximum.y;
        x11.xSetWMNormalHints (display, getWindow (peer), hints);
        x11.xFree (hints);
    }
}

void windowmanager::setKeptAbove (juce::ComponentPeer& peer, bool above)
{
    auto* display = getDisplay();

    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    // The extended window manager hints' request to change a mapped window's state.
    XClientMessageEvent message {};
    message.type = ClientMessage;
    message.display = display;
    message.window = getWindow (peer);
    message.message_type = x11.xInternAtom (display, "_NET_WM_STATE", False);
    message.format = 32;
    message.data.l[0] = above ? 1 : 0; // add or remove
    message.data.l[1] = (long) x11.xInternAtom (display, "_NET_WM_STATE_ABOVE", False);
    message.data.l[3] = 1; // from an application

    const auto root = x11.xRootWindow (display, x11.xDefaultScreen (display));
    x11.xSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, (XEvent*) &message);
    x11.xFlush (display);
}
