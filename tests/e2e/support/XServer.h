#pragma once

#include <juce_graphics/juce_graphics.h>

// Xlib's own header stays out of the tests: its macros clash with other headers.
struct _XDisplay;
using XWindowId = unsigned long;

/** A private X server (Xvfb) for one test, started on a free display and ended with the test.

    It keeps a connection of its own open, with the window-manager protocol atoms interned before
    any program starts, so that windows accept close requests as they would under a desktop.
*/
class XServer final
{
public:
    /** The server tells programs its screen's density: 0 leaves Xvfb's own (about 96 dpi). */
    explicit XServer (int dotsPerInch = 0, juce::Point<int> screenSize = { 1280, 800 });
    ~XServer();

    bool isRunning() const noexcept { return connection != nullptr; }
    juce::String getDisplayName() const { return ":" + juce::String (displayNumber); }
    _XDisplay* getConnection() const noexcept { return connection; }
    juce::Rectangle<int> getScreenBounds() const;

    /** A display name that no X server answers, tried before it is given. */
    static juce::String findNameWithNoServer();

private:
    pid_t serverPid = -1;
    int displayNumber = -1;
    _XDisplay* connection = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XServer)
};
