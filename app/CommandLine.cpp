#include "app/CommandLine.h"

bool isFactoryDefaultsArgument (const juce::String& commandLine)
{
    return commandLine.equalsIgnoreCase ("/default") || commandLine.equalsIgnoreCase ("/defaults");
}
