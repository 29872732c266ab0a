#pragma once

#include <juce_core/juce_core.h>

/** The environment of a rig test process, set once before any thread exists.

    Threads of the process read the environment from the start (umockdev's testbed runs one), and
    a setenv beside a getenv on another thread can crash either. So the variables the rig needs
    name fixed places in a folder of the process, set in main; a test points those places at its
    own rig's files instead of changing the variables.
*/
namespace fixedenvironment
{
/** Creates the folder and sets the variables; call first thing in main. */
void setBeforeAnyThreadStarts();

/** ALSA reads this configuration file after the rig's own. */
void pointAlsaConfigurationAt (const juce::File& file);

/** The system bus is the one listening at this socket (none if nothing does). */
void pointSystemBusAt (const juce::File& socket);
} // namespace fixedenvironment
