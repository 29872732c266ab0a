#include "state/PanelSettings.h"

#include "state/SettingsFileLayout.h"

#include <cmath>
#include <map>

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
/** The panel's own file holds two dozen short values in about 1.5 KB. JUCE looks every key it
    reads up in a plain list, so a file of many thousand keys would hold the start back for
    as long as it liked; one far larger than the panel writes is cut down to the panel's keys. */
constexpr size_t largestFileKeptWhole = 64 * 1024;

/** Longer than any value the panel writes: not kept when a file is cut down. */
constexpr size_t longestValueElementKept = 1024;

juce::File getSetAsideFile (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

/** Every key the panel stores. */
constexpr std::string_view storedKeys[] = { "WindowPosition",
                                            "CH12Left", "CH12Right", "CH34Left", "CH34Right", "CH56Left", "CH56Right", "CH78Left", "CH78Right",
                                            "mute1", "mute2", "mute3", "mute4", "mute5", "mute6", "mute7", "mute8", "muteMasterL", "muteMasterR",
                                            "link12", "link34", "link56", "link78", "linkMaster" };

/** The last of each key the panel stores, as its element is written in the file. */
using StoredElements = std::map<std::string_view, std::string_view>;

bool isSafeToRead (std::string_view text, StoredElements& stored)
{
    if (! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return false;

    // Called for every key in the file, which may be hundreds of thousands: nothing is built
    // for a key the panel does not store.
    const auto keepIfStored = [&stored] (std::string_view name, std::string_view element)
    {
        for (const auto key : storedKeys)
            if (name == key && element.size() <= longestValueElementKept)
                stored[key] = element;
    };

    return walkSettingsText (text, keepIfStored);
}

/** Puts the file aside and leaves in its place one that holds only the panel's keys. */
bool keepOnlyStoredKeys (const juce::File& file, const StoredElements& stored)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n");

    for (const auto& [key, element] : stored)
        text << "  " << juce::String::fromUTF8 (element.data(), (int) element.size()) << "\n";

    text << "</PROPERTIES>\n";

    juce::TemporaryFile cutDown (file);

    if (! cutDown.getFile().replaceWithText (text, false, false, "\n") || ! file.moveFileTo (getSetAsideFile (file)))
        return false;

    cutDown.overwriteTargetFileWithTemporary();
    return true;
}
} // namespace

bool setAsideDamagedSettingsFile (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    juce::MemoryBlock bytes;

    // A missing or empty file holds nothing to fear; an unreadable one JUCE cannot read either.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.isEmpty())
        return true;

    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    StoredElements stored;

    if (! isSafeToRead (text, stored))
        return file.moveFileTo (getSetAsideFile (file));

    return text.size() <= largestFileKeptWhole || keepOnlyStoredKeys (file, stored);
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
    if (value == 0.0 || std::isnan (value) || value > 0.0)
        return 0.0;

    // Below the faders' range is another program's volume, stored as the interface had it; far
    // below any interface's, it is written as the quietest the faders hold, never louder.
    return value >= quietestStoredDecibels ? value : -63.5;
}

bool parseStoredMute (const juce::String& text)
{
    return text == "true";
}

bool parseStoredLink (const juce::String& text)
{
    return text != "false";
}
