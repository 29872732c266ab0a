#include "Xdotool.h"

bool runXdotool (const juce::String& displayName, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "DISPLAY=" + displayName, "xdotool" };
    command.addArray (arguments);

    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}
