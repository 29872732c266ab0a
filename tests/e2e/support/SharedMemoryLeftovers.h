#pragma once

#include <sys/types.h>

/** The System V shared memory a process made and nobody has removed. JUCE gives each window
    image a segment and removes it only when the image goes, so a panel killed with SIGKILL leaves
    its segments for good: a few thousand test runs fill the system's table (every later X client
    then uploads its pictures the slow way) and pin gigabytes of memory. */
int countSharedMemoryLeftBy (pid_t creator);

/** Marks what countSharedMemoryLeftBy finds for removal; a segment the X server still has attached
    goes when the server lets it go. Only meaningful while the creator is not yet reaped, when its
    pid cannot be another process's. */
void removeSharedMemoryLeftBy (pid_t creator);
