#pragma once

#include "XServer.h"

/** Looks at and acts on top-level windows of an X server, as a user and a window manager would. */
class WindowProbe final
{
public:
    explicit WindowProbe (_XDisplay* connection);

    /** Every mapped top-level window with this title. */
    juce::Array<XWindowId> findWindows (const juce::String& title) const;

    /** Every mapped top-level window, lowest first. */
    juce::Array<XWindowId> findAllWindows() const;

    /** Waits until exactly one mapped window with this title exists; 0 if none appeared. */
    XWindowId waitForWindow (const juce::String& title, int timeoutMs) const;

    /** Polls until the condition holds; false if it never did within the time. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs);

    /** The window's client area in screen coordinates. */
    juce::Rectangle<int> getBounds (XWindowId window) const;

    /** Asks the window to close, as the title bar's close button does. */
    void requestClose (XWindowId window) const;

    /** Sets the window's WM_STATE as a window manager does when it minimises the window
        (iconic) or shows it again (normal); a bare X server has no window manager to do it. */
    void setMinimisedByWindowManager (XWindowId window, bool minimised) const;

    /** What the screen shows inside the area, as an RGB image. */
    juce::Image capture (juce::Rectangle<int> screenArea) const;

private:
    bool waitUntilSettled (XWindowId window) const;
    juce::String getTitle (XWindowId window) const;
    bool isViewable (XWindowId window) const;

    _XDisplay* connection;
};

/** Saves an image for a person to look at, next to the test's build output. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);
