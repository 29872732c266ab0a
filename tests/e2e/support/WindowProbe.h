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

    /** Each mapped top-level window's title and bounds, for a failure's message. */
    juce::String describeWindows() const;

    /** Waits until exactly one mapped window with this title exists; 0 if none appeared. */
    XWindowId waitForWindow (const juce::String& title, int timeoutMs) const;

    /** Polls until the condition holds; false if it never did within the time. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs);

    /** The window's client area in screen coordinates. */
    juce::Rectangle<int> getBounds (XWindowId window) const;

    /** Asks the window to close, as the title bar's close button does. */
    void requestClose (XWindowId window) const;

    /** Asks the window manager to maximise the window, as the title bar's button does; true once
        the manager has taken it (it says so in the window's state before it resizes it). */
    void requestMaximise (XWindowId window) const;
    bool isMaximised (XWindowId window) const;

    /** The window's size hints, as the window manager reads them: minimum and maximum size. */
    std::pair<juce::Point<int>, juce::Point<int>> getSizeLimits (XWindowId window) const;

    /** Whether the window manager keeps the window above the others. */
    bool isKeptAbove (XWindowId window) const;

    /** Minimises the window, as the title bar's button does; true while it is minimised. */
    void requestMinimise (XWindowId window) const;
    bool isMinimised (XWindowId window) const;

    /** Sets the window's WM_STATE as a window manager does when it minimises the window
        (iconic) or shows it again (normal); a bare X server has no window manager to do it. */
    void setMinimisedByWindowManager (XWindowId window, bool minimised) const;

    /** What the screen shows inside the area, as an RGB image. */
    juce::Image capture (juce::Rectangle<int> screenArea) const;

private:
    bool waitUntilSettled (XWindowId window) const;
    juce::String getTitle (XWindowId window) const;
    bool isViewable (XWindowId window) const;
    juce::Array<unsigned long> getStateAtoms (XWindowId window) const;

    _XDisplay* connection;
};

/** Saves an image for a person to look at, next to the test's build output. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);
