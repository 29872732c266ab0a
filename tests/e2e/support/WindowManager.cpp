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

/** Whether the manager maps a new window. It announces itself on the root window before its
    start-up is over, and a map request that reaches it in that time is dropped, leaving the
    window unmapped for good: a window a test starts must wait until the manager maps one. */
bool mapsAWindow (Display* connection)
{
    const auto root = DefaultRootWindow (connection);
    const auto probe = XCreateSimpleWindow (connection, root, 0, 0, 16, 16, 0, 0, 0);
    const auto mapped = WindowProbe::waitFor ([&]
                                              {
                                                  XMapWindow (connection, probe);
                                                  XSync (connection, False);
                                                  juce::Thread::sleep (100);
                                                  XWindowAttributes attributes {};
                                                  return XGetWindowAttributes (connection, probe, &attributes) != 0
                                                         && attributes.map_state == IsViewable; },
                                              10000);
    XDestroyWindow (connection, probe);
    XSync (connection, False);
    return mapped;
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
                                    10000) &&
              mapsAWindow (server.getConnection());
}
