#pragma once

#include "platform/UnixSocket.h"

#include <juce_core/juce_core.h>

/*  The files that keep one writer of the interface's state per user: the panel's socket, and the
    lock beside it that the running panel holds, and the command line holds while it works. */

/** $XDG_RUNTIME_DIR/pelvano/instance.sock, else a private folder in /tmp. */
juce::File getInstanceSocketFile();

/** instance.lock beside the socket. */
juce::File getInstanceLockFile();

/** Opens the lock file in its private folder; invalid when the folder is not private. */
platform::ScopedFd openInstanceLockFile();
