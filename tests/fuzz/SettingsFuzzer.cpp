// The settings file as the panel reads it back: any bytes in the file must restore every channel
// to a volume no louder than the top of the faders' range, and turn a mute on or a link off only
// for the text the panel writes.
#include "state/PanelSettings.h"

#include <cmath>
#include <cstdlib>

namespace
{
const char* const faderKeys[] = { "CH12Left", "CH12Right", "CH34Left", "CH34Right", "CH56Left", "CH56Right", "CH78Left", "CH78Right" };
const char* const buttonKeys[] = { "mute1", "mute2", "mute3", "mute4", "mute5", "mute6", "mute7", "mute8", "muteMasterL", "muteMasterR",
                                   "link12", "link34", "link56", "link78", "linkMaster" };

juce::File prepareSettingsFolder()
{
    static const auto root = juce::File::createTempFile ("pelvano-fuzz-settings");
    root.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    return root;
}

void checkFader (const juce::String& stored)
{
    const auto decibels = parseStoredFaderValue (stored);

    if (! std::isfinite (decibels) || decibels < quietestStoredDecibels || decibels > 0.0 || std::signbit (decibels) != (decibels < 0.0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto root = prepareSettingsFolder();
    const auto options = createSettingsOptions();
    const auto file = options.getDefaultFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    setAsideDamagedSettingsFile (options);

    // Never saved: the input must come back as it is for the next run.
    auto readOptions = options;
    readOptions.doNotSave = true;
    juce::PropertiesFile settings (readOptions);

    for (const auto* key : faderKeys)
        checkFader (settings.getValue (key, "0.0"));

    // Only the exact text the panel writes turns a mute on or a link off: whatever else a
    // damaged file holds never silences a channel or splits a pair.
    for (const auto* key : buttonKeys)
    {
        const auto stored = settings.getValue (key);

        if ((parseStoredMute (stored) && stored != "true") || (! parseStoredLink (stored) && stored != "false"))
            std::abort();
    }

    // Every stored value, whatever its key, must parse without harm.
    for (const auto& key : settings.getAllProperties().getAllKeys())
        checkFader (settings.getValue (key));

    return 0;
}
