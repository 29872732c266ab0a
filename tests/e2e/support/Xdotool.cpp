/*
 * Runs command-line tools against a chosen X display by putting the display's name into their
 * environment through env.
 */
#include "Xdotool.h"

bool runOnDisplay (const juce::String& displayName, const juce::String& program, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "DISPLAY=" + displayName, program };
    command.addArray (arguments);

    juce::ChildProcess process;
    // Failing to start, running past ten seconds and a non-zero exit code all give false.
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

bool runXdotool (const juce::String& displayName, const juce::StringArray& arguments)
{
    return runOnDisplay (displayName, "xdotool", arguments);
}
