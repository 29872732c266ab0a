#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where and how the per-user settings file is kept: Pelvano/Pelvano.settings in the user's
    application-data folder, as XML, written 3 s after the last change.
*/
juce::PropertiesFile::Options createSettingsOptions();

/** $XDG_CONFIG_HOME when it is set to an absolute path, else JUCE's application-data folder. */
juce::File getUserConfigFolder();
