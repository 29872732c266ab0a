/*
 * Redirects the two XDG variables to a temporary folder for the lifetime of an object and puts
 * them back afterwards. It also writes settings files there, from raw bytes or from text built out
 * of key and value pairs. The environment belongs to the whole process, so two such objects must
 * be destroyed in reverse order of creation.
 */
#include "support/ScopedSettingsFolder.h"

#include <cstdlib>

namespace
{
void setOrClear (const char* name, const juce::String& value)
{
    // An empty value stands for a variable that was not set, so restoring it removes the variable.
    if (value.isEmpty())
        ::unsetenv (name);
    else
        ::setenv (name, value.toRawUTF8(), 1);
}
} // namespace

ScopedSettingsFolder::ScopedSettingsFolder() :
    root (juce::File::createTempFile ("pelvano-test")),
    previousConfigHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})),
    previousRuntimeDir (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}))
{
    // The old values were read in the initialiser list, before the variables are overwritten
    // below.
    getConfigHome().createDirectory();
    getRuntimeDir().createDirectory();
    getRuntimeDir().setExecutePermission (true);
    setOrClear ("XDG_CONFIG_HOME", getConfigHome().getFullPathName());
    setOrClear ("XDG_RUNTIME_DIR", getRuntimeDir().getFullPathName());
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    setOrClear ("XDG_CONFIG_HOME", previousConfigHome);
    setOrClear ("XDG_RUNTIME_DIR", previousRuntimeDir);
    root.deleteRecursively();
}

juce::File ScopedSettingsFolder::getSettingsFile() const
{
    return getConfigHome().getChildFile ("Pelvano").getChildFile ("Pelvano.settings");
}

void ScopedSettingsFolder::writeSettingsFile (const juce::MemoryBlock& content) const
{
    // The constructor makes the config folder but not the application's folder inside it.
    getSettingsFile().getParentDirectory().createDirectory();
    getSettingsFile().replaceWithData (content.getData(), content.getSize());
}

void ScopedSettingsFolder::writeSettingsFile (const juce::String& text) const
{
    writeSettingsFile (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String makeSettingsText (const juce::StringPairArray& values)
{
    // The element and attribute names are those that juce::PropertiesFile reads.
    juce::XmlElement properties ("PROPERTIES");

    for (const auto& key : values.getAllKeys())
    {
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", values[key]);
    }

    return properties.toString();
}
