#pragma once

#include <juce_core/juce_core.h>

/** True when the whole command line is the factory-defaults switch, in any letter case. */
bool isFactoryDefaultsArgument (const juce::String& commandLine);
