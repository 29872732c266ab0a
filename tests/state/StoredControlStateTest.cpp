/*
 * Checks how a control state maps to the panel's text settings and back. Values that cannot be
 * used, and keys that are absent, read as the factory state.
 */
#include "state/StoredControlState.h"

#include <gtest/gtest.h>

TEST (StoredControlState, UsesThePanelsKeysAndReadsBackWhatItStored)
{
    ControlState state;
    state.faders = { -1, -2.5, -3, -4, -5, -6, -7, -63.5 };
    state.mutes[4] = state.mutes[ControlState::masterRightMute] = true;
    state.links[2] = state.links[ControlState::masterLink] = false;

    juce::PropertySet settings;
    storeControlState (state, settings);

    EXPECT_EQ (settings.getValue ("CH12Right"), "-2.5");
    EXPECT_EQ (settings.getValue ("CH78Right"), "-63.5");
    EXPECT_EQ (settings.getValue ("mute5"), "true");
    EXPECT_EQ (settings.getValue ("muteMasterR"), "true");
    EXPECT_EQ (settings.getValue ("link56"), "false");
    EXPECT_EQ (settings.getValue ("linkMaster"), "false");
    // 8 faders, 8 channel mutes, 2 master mutes, 4 pair links and the master link make 23 keys.
    EXPECT_EQ (settings.getAllProperties().size(), 23);
    EXPECT_EQ (readStoredControlState (settings), state);
}

TEST (StoredControlState, ValuesThePanelDidNotWriteFallBackAsThePanelsDo)
{
    juce::PropertySet settings;
    // 5 is above the top of the range, and "TRUE" and "False" show that the case of a boolean
    // matters: the mute stays off and the link stays on.
    settings.setValue ("CH12Left", "5");
    settings.setValue ("CH34Right", "abc");
    settings.setValue ("mute1", "TRUE");
    settings.setValue ("link12", "False");

    const auto state = readStoredControlState (settings);
    EXPECT_EQ (state, ControlState::factory());
}
