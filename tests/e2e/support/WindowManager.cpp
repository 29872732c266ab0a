#include "WindowManager.h"

#include "WindowProbe.h"

#include <X11/Xlib.h>

namespace
{
/** A manager that runs sets this property on the root window (the extended window manager hints). */
bool managesTheScreen (Display* connection)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (connection, "_NET_SUPPORTING_WM_CHECK", False);

    if (XGetWindowProperty (connection, DefaultRootWindow (connection), check, 0, 1, False, AnyPropertyType,
                            &type, &format, &count, &remaining, &data) != Success)
        return false;

    const auto present = data != nullptr && count == 1;

    if (data != nullptr)
        XFree (data);

    return present;
}
} // namespace

WindowManager::WindowManager (const XServer& server, const juce::File& home)
{
    home.createDirectory();
    const PanelProcess::Environment environment {
        { "DISPLAY", server.getDisplayName().toStdString() },
        { "HOME", home.getFullPathName().toStdString() },
        { "PATH", "/usr/bin:/bin" },
    };

    process = std::make_unique<PanelProcess> ("/usr/bin/openbox", juce::StringArray { "--sm-disable" }, environment, PanelProcess::ErrorOutput::kept);
    running = WindowProbe::waitFor ([&]
                                    { return process->isRunning() && managesTheScreen (server.getConnection()); },
                                    10000);
}
