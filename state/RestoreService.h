#pragma once

#include <juce_core/juce_core.h>

/** The user service that restores the interface's stored state at its arrival and at login
    (pelvano-restore.service, enabled for every user by the package). A unit enabled for every
    user, and a device's wants, are stopped for one user only by masking: a link from the user's
    own unit folder to /dev/null, as `systemctl --user mask` makes it. */
namespace restoreservice
{
/** $XDG_CONFIG_HOME/systemd/user/pelvano-restore.service. */
juce::File getMaskFile();

bool isMasked();

/** Masks or unmasks the service for this user and asks the user's manager to read its units
    again. False when it could not, or when the user keeps a unit of their own under that name,
    which is left alone. */
bool setMasked (bool masked);
} // namespace restoreservice
