/*
 * Sleeps by pausing the current session's machine for the whole time asked.
 */
#include "platform/Posix.h"

#include "platform/Session.h"

unsigned int platform::sleep (unsigned int seconds)
{
    currentSession()->getMachine().pause (seconds);
    return 0;
}
