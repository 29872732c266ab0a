#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where and how the per-user settings file is kept: Pelvano/Pelvano.settings in the user's
    application-data folder, as XML, written by a SettingsSaver 3 s after the last change.
*/
juce::PropertiesFile::Options createSettingsOptions();

/** Moves a settings file that JUCE's XML reader cannot safely read out of the way, to
    Pelvano.settings.damaged beside it, so that the panel starts with its defaults instead:
    text that is not valid UTF-8 (the reader steps past its end), a processing instruction after
    the declaration (it loops forever on one inside an element followed by text), elements nested
    deeper than a few levels (it recurses once per level), or anything but one PROPERTIES element.
    A readable file far larger than the panel writes is moved there as well, and a file with
    only the panel's keys from it takes its place. The panel writes none of these.
    Returns false when such a file could not be moved and is still in its place. */
bool setAsideDamagedSettingsFile (const juce::PropertiesFile::Options& options);

/** The settings options the panel opens its file with. When a damaged file cannot be set aside
    (a read-only folder, its new name taken), they name no file at all: the panel starts with its
    defaults, never hangs reading it, and leaves it as it is. */
juce::PropertiesFile::Options openSettingsOptions();

/** $XDG_CONFIG_HOME when it is set to an absolute path, else JUCE's application-data folder. */
juce::File getUserConfigFolder();

/*  How the stored control values read back. Anything the panel did not write itself, such as a
    damaged or hand-edited file, falls back to the control's default. */

/** Quieter than any interface plays: a stored volume below it is no volume an interface had. */
constexpr double quietestStoredDecibels = -144.0;

/** A stored channel volume in dB: 0 dB when it is no number or above the faders' range, the
    faders' floor when it is below quietestStoredDecibels. */
double parseStoredFaderValue (const juce::String& text);

/** A stored mute is on only when it is exactly "true". */
bool parseStoredMute (const juce::String& text);

/** A stored link is off only when it is exactly "false". */
bool parseStoredLink (const juce::String& text);
