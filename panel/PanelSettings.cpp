#include "panel/PanelSettings.h"

juce::File getUserConfigFolder()
{
    // JUCE takes XDG_CONFIG_HOME only from user-dirs.dirs; the environment variable comes first.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (fromEnvironment))
        return juce::File (fromEnvironment);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

namespace
{
bool hasInstructionAfterDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();

    if (rest.startsWith ("<?"))
        rest = rest.fromFirstOccurrenceOf ("?>", false, false);

    return rest.contains ("<?");
}

bool isSafeToRead (const juce::MemoryBlock& bytes)
{
    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()) && ! hasInstructionAfterDeclaration (bytes.toString());
}
} // namespace

bool setAsideDamagedSettingsFile (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();

    juce::MemoryBlock bytes;

    if (file.existsAsFile() && file.loadFileAsData (bytes) && ! isSafeToRead (bytes))
        return file.moveFileTo (file.getSiblingFile (file.getFileName() + ".damaged"));

    return true;
}

juce::PropertiesFile::Options openSettingsOptions()
{
    auto options = createSettingsOptions();

    if (! setAsideDamagedSettingsFile (options))
    {
        // A path below a device file, which can never exist: nothing is read, nothing written.
        options.folderName = "/dev/null";
        options.doNotSave = true;
    }

    return options;
}

juce::PropertiesFile::Options createSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Pelvano";
    options.filenameSuffix = ".settings";
    options.folderName = getUserConfigFolder().getChildFile ("Pelvano").getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // JUCE never saves by itself: SettingsSaver writes the file, 3 s after the last change.
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;
    return options;
}

double parseStoredFaderValue (const juce::String& text)
{
    const auto value = text.getDoubleValue();

    // "-0" is in range but would read "-0.0 dB"; the fader's top is plain 0.
    if (value == 0.0)
        return 0.0;

    return value >= -63.5 && value <= 0.0 ? value : 0.0;
}

bool parseStoredMute (const juce::String& text)
{
    return text == "true";
}

bool parseStoredLink (const juce::String& text)
{
    return text != "false";
}
