/*
 * Reads the process id from a window's _NET_WM_PID property and turns a failed request or an unfit
 * answer into -1.
 */
#include "WindowProcess.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>

pid_t getWindowProcessId (Display* connection, XWindowId window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto property = XInternAtom (connection, "_NET_WM_PID", False);

    if (XGetWindowProperty (connection, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success)
        return -1;

    // Xlib hands format 32 data over as longs, even where a long has 64 bits.
    const auto pid = data != nullptr && format == 32 && count == 1 ? (pid_t) * reinterpret_cast<unsigned long*> (data) : -1;

    if (data != nullptr)
        XFree (data);

    return pid;
}
