#pragma once

#include <juce_core/juce_core.h>

/** Why the panel's window cannot be shown: no display is named, or the named one does not
    answer. Empty when the window can be shown. */
juce::String findWhyNoWindowCanShow();
