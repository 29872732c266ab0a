#include "CtlCommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    // The settings file and the machines post to a message queue; nothing here needs a display.
    const juce::ScopedJuceInitialiser_GUI juce;
    return ctl::run (std::vector<std::string> (argv + 1, argv + argc), std::cout, std::cerr);
}
