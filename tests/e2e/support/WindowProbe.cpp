/*
 * Finds, watches and steers top-level windows over one Xlib connection. Searches start from the
 * root window's children, look through a window manager's frames to the titled window inside, and
 * compare titles; waiting for a window adds a check that its bounds have stopped changing.
 * Requests are sent as the client messages or properties that desktop conventions define and
 * return at once, so a caller polls the matching state query to see their effect. Queries about a
 * window that has gone rely on an X error handler that lets the failed call return.
 */
#include "WindowProbe.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

WindowProbe::WindowProbe (Display* connectionToUse) :
    connection (connectionToUse) {}

juce::Array<XWindowId> WindowProbe::findWindows (const juce::String& title) const
{
    juce::Array<XWindowId> found;

    for (const auto window : findAllWindows())
        if (getTitle (window) == title)
            found.add (window);

    return found;
}

juce::Array<XWindowId> WindowProbe::findAllWindows() const
{
    juce::Array<XWindowId> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // Makes the server work through everything sent earlier on this connection, so the tree read
    // next reflects it.
    XSync (connection, False);

    // Only the root's direct children are returned, in stacking order from the bottom up, which
    // gives the result its order.
    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        if (! isViewable (children[i]))
            continue;

        // Under a window manager a program's window sits inside the manager's untitled frame.
        Window frameRoot = 0, frameParent = 0;
        Window* inFrame = nullptr;
        unsigned int inFrameCount = 0;
        auto client = children[i];

        // A window with a title of its own is taken as it is. For an untitled one the titled,
        // viewable child replaces it, the topmost if there are several; with no such child the
        // untitled window itself stays in the list.
        if (getTitle (client).isEmpty() && XQueryTree (connection, client, &frameRoot, &frameParent, &inFrame, &inFrameCount) != 0)
        {
            for (unsigned int j = 0; j < inFrameCount; ++j)
                if (isViewable (inFrame[j]) && getTitle (inFrame[j]).isNotEmpty())
                    client = inFrame[j];

            if (inFrame != nullptr)
                XFree (inFrame);
        }

        found.add (client);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

juce::String WindowProbe::describeWindows() const
{
    juce::StringArray seen;

    for (const auto window : findAllWindows())
        seen.add ("\"" + getTitle (window) + "\" at " + getBounds (window).toString());

    return seen.isEmpty() ? juce::String ("none") : seen.joinIntoString ("; ");
}

XWindowId WindowProbe::waitForWindow (const juce::String& title, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    do
    {
        const auto windows = findWindows (title);

        // Two windows with the same title do not count, so the loop goes on until one is left. The
        // second search catches a window that was replaced, or joined by another, while the first
        // one settled.
        if (windows.size() == 1 && waitUntilSettled (windows.getFirst()) && findWindows (title) == windows)
            return windows.getFirst();

        // The deadline is looked at only between rounds, so there is at least one search even with
        // a timeout of 0, and a round that waits about five seconds for a window to settle can run
        // past a shorter timeout.
        juce::Thread::sleep (20);
    } while (juce::Time::getMillisecondCounter() < deadline);

    return 0;
}

bool WindowProbe::waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the clock, so it runs at least once and gets a last try after
    // the final sleep. A condition that itself takes long is not interrupted.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

bool WindowProbe::waitUntilSettled (XWindowId window) const
{
    // A new window is mapped before it takes its final size and position, and a slow start (under
    // the sanitizers) may even replace it; only a window that keeps its bounds for half a second counts.
    auto last = getBounds (window);

    // Ten equal readings in a row, 50 ms apart, make the half second; one change sets the count
    // back to 0. With 100 attempts the wait gives up after about five seconds.
    for (int stableChecks = 0, attempts = 0; attempts < 100; ++attempts)
    {
        juce::Thread::sleep (50);
        const auto now = getBounds (window);
        stableChecks = now == last ? stableChecks + 1 : 0;
        last = now;

        // A window that has gone reads as empty bounds each time, which is stable too, so
        // emptiness must be ruled out here.
        if (stableChecks == 10)
            return ! now.isEmpty();
    }

    return false;
}

juce::Rectangle<int> WindowProbe::getBounds (XWindowId window) const
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (connection, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which is the frame under a window
    // manager, so the window's own origin is translated to the root instead.
    XTranslateCoordinates (connection, window, DefaultRootWindow (connection), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void WindowProbe::requestClose (XWindowId window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (connection, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, so this works without a window manager.
    XSendEvent (connection, window, False, NoEventMask, &event);
    XFlush (connection);
}

namespace
{
// Sends a state request about the window to the root window, where a window manager listens. The
// action and up to two property names travel in the data; a null name is sent as 0.
void sendStateMessage (Display* connection, XWindowId window, const char* message, long action, const char* first, const char* second)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (connection, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = first != nullptr ? (long) XInternAtom (connection, first, False) : 0;
    event.xclient.data.l[2] = second != nullptr ? (long) XInternAtom (connection, second, False) : 0;
    // Marks the request as coming from a normal application.
    event.xclient.data.l[3] = 1;
    // These two masks are what route the event to the window manager, which selects them on the
    // root window; with none running, nothing acts on it.
    XSendEvent (connection, DefaultRootWindow (connection), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (connection);
}
} // namespace

void WindowProbe::requestMaximise (XWindowId window) const
{
    constexpr long add = 1;
    // Both directions go in one message, so the manager can handle them as a single change.
    sendStateMessage (connection, window, "_NET_WM_STATE", add, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void WindowProbe::requestMinimise (XWindowId window) const
{
    // This too is only a message to the window manager, so the window stays as it is when none
    // runs.
    XIconifyWindow (connection, window, DefaultScreen (connection));
    XFlush (connection);
}

bool WindowProbe::isMinimised (XWindowId window) const
{
    return getStateAtoms (window).contains (XInternAtom (connection, "_NET_WM_STATE_HIDDEN", False));
}

bool WindowProbe::isMaximised (XWindowId window) const
{
    const auto state = getStateAtoms (window);
    const auto vertically = XInternAtom (connection, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const auto horizontally = XInternAtom (connection, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    // A window stretched in one direction only does not count as maximised.
    return state.contains (vertically) && state.contains (horizontally);
}

bool WindowProbe::isKeptAbove (XWindowId window) const
{
    return getStateAtoms (window).contains (XInternAtom (connection, "_NET_WM_STATE_ABOVE", False));
}

juce::Array<unsigned long> WindowProbe::getStateAtoms (XWindowId window) const
{
    juce::Array<unsigned long> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (connection, window, XInternAtom (connection, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                            &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands over 32-bit property items as an array of unsigned long, even where a long
        // has 64 bits, so reading them as 32-bit integers would split each atom in two.
        const auto* values = reinterpret_cast<const unsigned long*> (data);
        atoms.addArray (values, (int) count);
        XFree (data);
    }

    return atoms;
}

std::pair<juce::Point<int>, juce::Point<int>> WindowProbe::getSizeLimits (XWindowId window) const
{
    XSizeHints hints {};
    long supplied = 0;

    // A window without size hints yields two points at 0, 0.
    if (XGetWMNormalHints (connection, window, &hints, &supplied) == 0)
        return {};

    return { { hints.min_width, hints.min_height }, { hints.max_width, hints.max_height } };
}

void WindowProbe::setMinimisedByWindowManager (XWindowId window, bool minimised) const
{
    const auto state = XInternAtom (connection, "WM_STATE", False);
    // Format 32 data must be passed to Xlib as longs, whatever their width. The second value is
    // the icon window, of which there is none.
    const long value[] = { minimised ? IconicState : NormalState, None };
    XChangeProperty (connection, window, state, state, 32, PropModeReplace, (const unsigned char*) value, 2);
    XFlush (connection);
}

juce::Image WindowProbe::capture (juce::Rectangle<int> area) const
{
    auto* shot = XGetImage (connection, DefaultRootWindow (connection), area.getX(), area.getY(),
                            (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    // The request fails when the area reaches outside the root window, and the caller then gets a
    // null image.
    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto value = XGetPixel (shot, x, y);
            // Takes the pixel as 8 bits each of red, green and blue from the top down, which suits
            // the 24-bit screen that XServer starts: 0x336699 becomes red 0x33, green 0x66, blue
            // 0x99.
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff), (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
        }
    }

    XDestroyImage (shot);
    return image;
}

juce::String WindowProbe::getTitle (XWindowId window) const
{
    // JUCE stores the title as UTF8_STRING, which XFetchName does not return.
    XTextProperty property {};

    if (XGetWMName (connection, window, &property) == 0 || property.value == nullptr)
        return {};

    const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
    XFree (property.value);
    return title;
}

bool WindowProbe::isViewable (XWindowId window) const
{
    XWindowAttributes attributes {};
    // Viewable means that the window and all its ancestors are mapped, so a window inside a hidden
    // frame is left out.
    return XGetWindowAttributes (connection, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (PELVANO_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // The output stream appends to a file that exists, so an earlier picture of that name has to
    // go first.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}
