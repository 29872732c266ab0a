#pragma once

#include <juce_core/juce_core.h>

/** True when the whole command line is the factory-defaults switch, in any letter case. */
bool isFactoryDefaultsArgument (const juce::String& commandLine);

/** What a start prints on stdout instead of showing the panel: its usage for --help (or -h), its
    version for --version. Empty for every other command line. */
juce::String programInfoFor (const juce::String& commandLine);
