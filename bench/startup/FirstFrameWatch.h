#pragma once

#include "XServer.h"

#include <optional>

/** Watches a program's window from outside, through the X server alone, and tells when the
    picture it finally settles on was first on screen. */
class FirstFrameWatch final
{
public:
    FirstFrameWatch (_XDisplay* connection, const juce::String& windowTitle);

    /** Polls from the program's start (a high-resolution millisecond count) until its window has
        shown one picture for a second; milliseconds from the start to that picture's first
        appearance, or nothing if the window never settled. */
    std::optional<double> watch (double startMs, int timeoutMs) const;

private:
    std::optional<std::size_t> hashPicture (XWindowId window) const;

    _XDisplay* connection;
    juce::String title;
};
