#pragma once

#include <functional>

/** Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C, a closed terminal) into
    a call on the message thread, so that they end the panel the way its own Exit does.

    The handler only writes the signal's number to a pipe, which is all a signal handler may
    safely do; the message loop watches the pipe's other end. One instance at a time.
*/
class QuitSignals final
{
public:
    explicit QuitSignals (std::function<void()> onQuitSignal);
    ~QuitSignals();

private:
    void drain();

    std::function<void()> onQuitSignal;
    int readEnd = -1, writeEnd = -1;
};
