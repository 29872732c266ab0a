/*
 * Checks which channel of a PipeWire node reaches each output of the card, and the names of a
 * node's channels. The rows pair a node's properties with the card's surround route, and show that
 * the route matters to the surround71 PCM alone among them.
 */
#include "machines/linux/pipewire/ChannelLayout.h"

#include "support/TestCaseName.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::NodeProperties;
using Outputs = std::vector<std::optional<std::size_t>>;

// ALSA's cards/USB-Audio.conf: surround71's ttable.2.4, 3.5, 4.2, 5.3 (PCM channel to card channel).
const linuxaudio::SurroundRoute usbAudioRoute { 0, 1, 4, 5, 2, 3, 6, 7 };

struct LayoutCase
{
    const char* profile;
    NodeProperties node;
    linuxaudio::SurroundRoute route;
    // Indexed by output from 0; an entry without a value is an output that no node channel
    // reaches.
    Outputs nodeChannelOfOutput;
};

class AProfile : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (AProfile, PlaysEachOutputFromTheNodeChannelItsPcmRoutesThere)
{
    // Eight outputs are asked for whatever the node's own count, so a stereo node still gives
    // eight entries.
    EXPECT_EQ (linuxaudio::nodeChannelOfEachOutput (GetParam().node, 8, GetParam().route), GetParam().nodeChannelOfOutput);
}

// In the first row, node channel 4 (FC) is routed to card channel 2, so entry 2 is 4. With an
// empty route each channel keeps its own place.
INSTANTIATE_TEST_SUITE_P (Profiles, AProfile,
                          ::testing::Values (
                              LayoutCase { "surround71", { { "api.alsa.path", "surround71:1" }, { "audio.channels", "8" }, { "audio.position", "FL,FR,RL,RR,FC,LFE,SL,SR" } }, usbAudioRoute, { 0, 1, 4, 5, 2, 3, 6, 7 } },
                              LayoutCase { "surround71 of a card without a route", { { "api.alsa.path", "surround71:1" }, { "audio.channels", "8" }, { "audio.position", "FL,FR,RL,RR,FC,LFE,SL,SR" } }, {}, { 0, 1, 2, 3, 4, 5, 6, 7 } },
                              LayoutCase { "proaudio", { { "api.alsa.path", "hw:1,0" }, { "audio.channels", "8" }, { "audio.position", "[ AUX0 AUX1 AUX2 AUX3 AUX4 AUX5 AUX6 AUX7 ]" } }, usbAudioRoute, { 0, 1, 2, 3, 4, 5, 6, 7 } },
                              LayoutCase { "stereo", { { "api.alsa.path", "front:1" }, { "audio.channels", "2" }, { "audio.position", "FL,FR" } }, usbAudioRoute, { 0, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt } },
                              LayoutCase { "configured", { { "api.alsa.path", "pelvano" }, { "audio.channels", "4" } }, usbAudioRoute, { 0, 1, 2, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt } }),
                          [] (const auto& info)
                          { return linuxtest::testCaseName (info.param.profile); });

TEST (ChannelPositions, AreTheNodesListOrAuxChannelsForItsCount)
{
    // The list may be in brackets with spaces, or bare with commas as in the rows above.
    EXPECT_EQ (linuxaudio::channelPositionsOf ({ { "audio.channels", "2" }, { "audio.position", "[ FL FR ]" } }), (std::vector<std::string> { "FL", "FR" }));
    EXPECT_EQ (linuxaudio::channelPositionsOf ({ { "audio.channels", "3" } }), (std::vector<std::string> { "AUX0", "AUX1", "AUX2" }));
}
} // namespace
