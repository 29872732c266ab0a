#pragma once

#include <juce_core/juce_core.h>

/** Runs xdotool against an X display, as a user's hand on its pointer and keyboard; true when it
    succeeded. */
bool runXdotool (const juce::String& displayName, const juce::StringArray& arguments);
