/*
 * Sets the rig's environment variables once, to paths in a folder named after the process id, and
 * afterwards changes only the symbolic links standing at those paths. Both public pointing
 * functions go through pointAt, so a variable's value stays the same while its target changes.
 */
#include "FixedEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File getFolder()
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("pelvano-rig-environment-" + juce::String (::getpid()));
    return folder;
}

void removeFolder()
{
    getFolder().deleteRecursively (false);
}

void pointAt (const char* name, const juce::File& target)
{
    // symlink fails on a name that exists, so the old link goes first. The target need not exist:
    // a dangling link leaves nothing to connect to.
    const auto link = getFolder().getChildFile (name);
    ::unlink (link.getFullPathName().toRawUTF8());
    [[maybe_unused]] const auto linked = ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8());
}
} // namespace

void fixedenvironment::setBeforeAnyThreadStarts()
{
    getFolder().createDirectory();
    // Registered after getFolder has built its static File, so at exit the removal runs before
    // that File is destroyed.
    std::atexit (removeFolder);

    // An empty configuration until a test brings its rig's, and no system bus.
    const auto none = getFolder().getChildFile ("none");
    none.replaceWithText ({});
    pointAlsaConfigurationAt (none);
    pointSystemBusAt (getFolder().getChildFile ("no-system-bus"));

    const auto alsa = "/usr/share/alsa/alsa.conf:" + getFolder().getChildFile ("asound.conf").getFullPathName();
    ::setenv ("ALSA_CONFIG_PATH", alsa.toRawUTF8(), 1);
    ::setenv ("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + getFolder().getChildFile ("system-bus").getFullPathName()).toRawUTF8(), 1);
}

void fixedenvironment::pointAlsaConfigurationAt (const juce::File& file)
{
    pointAt ("asound.conf", file);
}

void fixedenvironment::pointSystemBusAt (const juce::File& socket)
{
    pointAt ("system-bus", socket);
}
