#pragma once

#include "PanelProcess.h"
#include "XServer.h"

/** A real window manager on a test's X server: Debian's openbox with its stock settings, started
    with the server's display and a home of its own, ended with the test. */
class WindowManager final
{
public:
    WindowManager (const XServer& server, const juce::File& home);

    /** True once the manager has taken the screen and maps windows. */
    bool isRunning() const { return running; }

private:
    std::unique_ptr<PanelProcess> process;
    bool running = false;
};
