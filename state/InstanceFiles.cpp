/*
 * Works out where the user's instance socket and lock live, and opens the lock file. The lock's
 * path is derived from the socket's, so both share one folder.
 */
#include "state/InstanceFiles.h"

#include <fcntl.h>
#include <unistd.h>

juce::File getInstanceSocketFile()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("pelvano").getChildFile ("instance.sock");

    // The user id keeps users apart in the shared /tmp.
    return juce::File ("/tmp").getChildFile ("pelvano-" + juce::String ((int) ::getuid())).getChildFile ("instance.sock");
}

juce::File getInstanceLockFile()
{
    return getInstanceSocketFile().getSiblingFile ("instance.lock");
}

platform::ScopedFd openInstanceLockFile()
{
    const auto lockFile = getInstanceLockFile();

    if (! platform::makePrivateFolder (lockFile.getParentDirectory().getFullPathName().toStdString()))
        return platform::ScopedFd();

    // Opening creates a missing file but takes no lock; a symbolic link in its place makes the
    // open fail.
    return platform::ScopedFd (::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}
