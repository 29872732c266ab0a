#pragma once

#include <juce_core/juce_core.h>

/** Runs a program of the X server's own tools against an X display; true when it succeeded. */
bool runOnDisplay (const juce::String& displayName, const juce::String& program, const juce::StringArray& arguments);

/** Runs xdotool against an X display, as a user's hand on its pointer and keyboard; true when it
    succeeded. */
bool runXdotool (const juce::String& displayName, const juce::StringArray& arguments);
