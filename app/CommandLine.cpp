/*
 * Sorts out command lines by comparing the whole text, so a known switch with another word after
 * it matches neither function. The factory-defaults test ignores letter case.
 */
#include "app/CommandLine.h"

#include "ProgramVersion.h"

bool isFactoryDefaultsArgument (const juce::String& commandLine)
{
    return commandLine.equalsIgnoreCase ("/default") || commandLine.equalsIgnoreCase ("/defaults");
}

juce::String programInfoFor (const juce::String& commandLine)
{
    // These comparisons respect case: "--Version" yields the empty string, just as no argument
    // does.
    if (commandLine == "--version")
        return juce::String ("pelvano ") + programversion::number + "\n" + programversion::notice;

    // An empty result lets the caller carry on with a normal start, which is also how /defaults
    // passes through here.
    if (commandLine != "--help" && commandLine != "-h")
        return {};

    return "usage: pelvano [/defaults | --help | --version]\n"
           "The control panel of the Pelvano USB audio interface, in a window of its own.\n"
           "  /defaults  resets the interface and the panel to their factory settings (in the panel\n"
           "             that already runs, if one does)\n"
           "  --help     shows this text\n"
           "  --version  shows the version\n"
           "PELVANO_MACHINE chooses the machine: linux (this computer's audio stack), simulator\n"
           "(pelvano-hw serve) or simulated (in this process). See pelvano(1).\n";
}
