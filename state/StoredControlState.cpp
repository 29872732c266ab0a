/*
 * Maps every fader, mute and link to its settings key, with the same key functions for storing and
 * reading so that both find the same entry. Stored text goes through the parsers of the panel
 * settings, and a missing key is read as if it held the default text.
 */
#include "state/StoredControlState.h"

#include "state/PanelSettings.h"

juce::String faderKeyOf (int channelIndex)
{
    // Channel index 5 is in pair 2 and odd, which gives "CH56Right".
    const auto pair = channelIndex / 2;
    return "CH" + juce::String (2 * pair + 1) + juce::String (2 * pair + 2) + (channelIndex % 2 == 0 ? "Left" : "Right");
}

juce::String muteKeyOf (int muteIndex)
{
    if (muteIndex == ControlState::masterLeftMute)
        return "muteMasterL";

    if (muteIndex == ControlState::masterRightMute)
        return "muteMasterR";

    return "mute" + juce::String (muteIndex + 1);
}

juce::String linkKeyOf (int linkIndex)
{
    if (linkIndex == ControlState::masterLink)
        return "linkMaster";

    return "link" + juce::String (2 * linkIndex + 1) + juce::String (2 * linkIndex + 2);
}

ControlState readStoredControlState (const juce::PropertySet& settings)
{
    ControlState state;

    // With no settings at all this gives every fader 0 dB, every mute off and every link on.
    for (int i = 0; i < (int) state.faders.size(); ++i)
        state.faders[(size_t) i] = parseStoredFaderValue (settings.getValue (faderKeyOf (i), "0.0"));

    for (int i = 0; i < (int) state.mutes.size(); ++i)
        state.mutes[(size_t) i] = parseStoredMute (settings.getValue (muteKeyOf (i), "false"));

    for (int i = 0; i < (int) state.links.size(); ++i)
        state.links[(size_t) i] = parseStoredLink (settings.getValue (linkKeyOf (i), "true"));

    return state;
}

void storeControlState (const ControlState& state, juce::PropertySet& settings)
{
    for (int i = 0; i < (int) state.faders.size(); ++i)
        settings.setValue (faderKeyOf (i), state.faders[(size_t) i]);

    // Stored as words, because JUCE turns a bool into "1" or "0". Neither is what the parsers look
    // for: a mute stored as "1" would read back as off, and a link stored as "0" as on.
    for (int i = 0; i < (int) state.mutes.size(); ++i)
        settings.setValue (muteKeyOf (i), state.mutes[(size_t) i] ? "true" : "false");

    for (int i = 0; i < (int) state.links.size(); ++i)
        settings.setValue (linkKeyOf (i), state.links[(size_t) i] ? "true" : "false");
}
