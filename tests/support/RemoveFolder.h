#pragma once

#include <juce_core/juce_core.h>

/** Removes a test's folder with everything in it, sockets included.

    juce::File::deleteRecursively takes a socket for a folder (a socket's mode shares the folder
    bit), fails to remove it and leaves it and every folder above it behind: the instance socket
    of every panel started, a simulator's or a bus's socket, after each test. */
void removeFolder (const juce::File& folder);
