#pragma once

#include "state/ControlState.h"

#include <juce_data_structures/juce_data_structures.h>

/** The control state under the settings keys the panel keeps it in: "CH12Left" … "CH78Right",
    "mute1" … "mute8", "muteMasterL", "muteMasterR", "link12" … "link78", "linkMaster", read
    back with the panel's own fallbacks for values it did not write. */
ControlState readStoredControlState (const juce::PropertySet& settings);
void storeControlState (const ControlState& state, juce::PropertySet& settings);

/** The settings key of a channel's fader, of a mute (0..9) and of a link (0..4). */
juce::String faderKeyOf (int channelIndex);
juce::String muteKeyOf (int muteIndex);
juce::String linkKeyOf (int linkIndex);
