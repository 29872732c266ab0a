/*
 * Points XDG_CONFIG_HOME at a new temporary folder, so call it before settings are located.
 */
#include "inprocess/PrivateSettingsFolder.h"

#include <cstdlib>

juce::File usePrivateSettingsFolder()
{
    const auto folder = juce::File::createTempFile ("pelvano-bench-settings");
    folder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}
