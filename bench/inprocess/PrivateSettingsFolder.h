#pragma once

#include <juce_core/juce_core.h>

/** The panels of this process keep their settings in a folder of the run's own, never in the
    user's: the folder, to be deleted at the end. */
juce::File usePrivateSettingsFolder();
