#include "XServer.h"

#include <X11/Xlib.h>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Windows come and go while a test looks at them; Xlib's default handler would end the test
// process on the first request about a window that has just gone.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

juce::String readLineWithin (int fd, int timeoutMs)
{
    juce::String line;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd request { fd, POLLIN, 0 };

        if (::poll (&request, 1, 50) <= 0)
            continue;

        char c = 0;

        if (::read (fd, &c, 1) != 1 || c == '\n')
            break;

        line << c;
    }

    return line;
}
} // namespace

XServer::XServer (int dotsPerInch, juce::Point<int> screenSize)
{
    const auto screen = std::to_string (screenSize.x) + "x" + std::to_string (screenSize.y) + "x24";
    int pipeEnds[2];

    if (::pipe (pipeEnds) != 0)
        return;

    serverPid = ::fork();

    if (serverPid == 0)
    {
        // The server must not outlive a test process that was killed on a timeout.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::close (pipeEnds[0]);
        const auto fd = std::to_string (pipeEnds[1]);
        const auto dpi = std::to_string (dotsPerInch);

        if (dotsPerInch > 0)
            ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi", dpi.c_str(),
                      "-nolisten", "tcp", "-noreset", (char*) nullptr);
        else
            ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                      "-nolisten", "tcp", "-noreset", (char*) nullptr);
        ::_exit (127);
    }

    ::close (pipeEnds[1]);
    const auto number = readLineWithin (pipeEnds[0], 10000);
    ::close (pipeEnds[0]);

    if (serverPid < 0 || number.isEmpty())
        return;

    displayNumber = number.getIntValue();
    XSetErrorHandler (ignoreXErrors);
    connection = XOpenDisplay (getDisplayName().toRawUTF8());

    if (connection != nullptr)
    {
        // The atoms a window manager would have made: JUCE asks the server for a window's state
        // and frame through them, and with none there each question is an error on its stderr.
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE",
                                  "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS" })
            XInternAtom (connection, name, False);

        XSync (connection, False);
    }
}

XServer::~XServer()
{
    if (connection != nullptr)
        XCloseDisplay (connection);

    if (serverPid > 0)
    {
        ::kill (serverPid, SIGTERM);
        ::waitpid (serverPid, nullptr, 0);
    }
}

juce::Rectangle<int> XServer::getScreenBounds() const
{
    const auto screen = DefaultScreen (connection);
    return { 0, 0, DisplayWidth (connection, screen), DisplayHeight (connection, screen) };
}

juce::String XServer::findNameWithNoServer()
{
    // Far above the numbers that servers started with -displayfd take.
    for (int number = 20000;; ++number)
    {
        const auto name = ":" + juce::String (number);

        if (auto* other = XOpenDisplay (name.toRawUTF8()))
            XCloseDisplay (other);
        else
            return name;
    }
}
