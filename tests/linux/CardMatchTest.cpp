/*
 * Checks which PipeWire nodes count as the sink of a given ALSA card. Each row gives a node's
 * properties, a card, and sometimes the properties of the Device the node belongs to; all of them
 * go to isSinkOfCard in one call. Kernel cards are told apart by their number, and configured
 * cards, which have none, by device or name. No PipeWire session is involved, as the properties
 * are plain data.
 */
#include "machines/linux/pipewire/CardMatch.h"

#include "support/TestCaseName.h"

#include <gtest/gtest.h>

namespace
{
using linuxaudio::AlsaCard;
using linuxaudio::NodeProperties;

struct MatchCase
{
    const char* what;
    NodeProperties node;
    AlsaCard card;
    bool matches;
    // Left out by the rows whose Device isn't known; the test then passes a null pointer.
    NodeProperties device = {};
};

// The ALSA keys of a USB card's sink as PipeWire's card-profile code and WirePlumber's ALSA
// monitor (/usr/share/wireplumber/scripts/monitors/alsa.lua) leave them: no api.alsa.card on
// the node, only the keys under api.alsa.card. copied from its Device.
const NodeProperties kernelCardSink { { "media.class", "Audio/Sink" }, { "factory.name", "api.alsa.pcm.sink" }, { "api.alsa.path", "surround71:2" }, { "api.alsa.pcm.card", "2" }, { "alsa.card", "2" }, { "alsa.card_name", "Pelvano" }, { "api.alsa.card.name", "Pelvano" }, { "device.id", "41" } };
// Without api.alsa.pcm.card, so the number has to come from alsa.card.
const NodeProperties onlyAlsaCard { { "media.class", "Audio/Sink" }, { "api.alsa.path", "front:2" }, { "alsa.card", "2" } };
// Only the Device can tell this node's card: the 2 in the path is not taken as a card number, as
// the row without a Device shows.
const NodeProperties onlyItsDevice { { "media.class", "Audio/Sink" }, { "api.alsa.path", "front:2" }, { "device.id", "41" } };
// A Device does carry api.alsa.card (WirePlumber copies only the keys under it onto its nodes).
const NodeProperties deviceOfCard2 { { "media.class", "Audio/Device" }, { "api.alsa.card", "2" }, { "device.name", "alsa_card.usb-Quor_Sound_Systems_Pelvano-00" } };
// No real node has the Device's key: the row holds that the machine no longer pairs by it.
const NodeProperties nodeWithOldKey { { "media.class", "Audio/Sink" }, { "api.alsa.card", "2" } };
// Has no number, so it can match by its path, which is the card's device, or by the card's name.
const NodeProperties configuredCardSink { { "media.class", "Audio/Sink" }, { "api.alsa.path", "pelvano" }, { "alsa.card_name", "Pelvano" } };

class ANode : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P (ANode, IsTheSinkOfACardByItsAlsaProperties)
{
    // A reference into the row, so the pointer passed on stays valid during the call.
    const auto& device = GetParam().device;
    EXPECT_EQ (linuxaudio::isSinkOfCard (GetParam().node, GetParam().card, device.empty() ? nullptr : &device), GetParam().matches);
}

// A number that differs outweighs an equal name: the sink of card 2 is refused for card 3, though
// both are called Pelvano. Without numbers either the device or the name is enough, and the path
// hw:5,0 belongs to the device hw:5. The media class counts as well: a source is refused even when
// its path is the card's own device.
INSTANTIATE_TEST_SUITE_P (Cards, ANode,
                          ::testing::Values (
                              MatchCase { "kernel card by its number", kernelCardSink, { 2, "hw:2", "Pelvano" }, true },
                              MatchCase { "second card of the same model", kernelCardSink, { 3, "hw:3", "Pelvano" }, false },
                              MatchCase { "kernel card by alsa.card alone", onlyAlsaCard, { 2, "hw:2", "Pelvano" }, true },
                              MatchCase { "kernel card by the node's Device", onlyItsDevice, { 2, "hw:2", "Pelvano" }, true, deviceOfCard2 },
                              MatchCase { "another card's Device", onlyItsDevice, { 3, "hw:3", "Pelvano" }, false, deviceOfCard2 },
                              MatchCase { "Device not known", onlyItsDevice, { 2, "hw:2", "Pelvano" }, false },
                              MatchCase { "the Device's key on no real node", nodeWithOldKey, { 2, "hw:2", "Pelvano" }, false },
                              MatchCase { "configured card by its device", configuredCardSink, { std::nullopt, "pelvano", "" }, true },
                              MatchCase { "configured card by its name", configuredCardSink, { std::nullopt, "other", "Pelvano" }, true },
                              MatchCase { "device of a PCM with a subdevice", { { "media.class", "Audio/Sink" }, { "api.alsa.path", "hw:5,0" } }, { std::nullopt, "hw:5", "" }, true },
                              MatchCase { "another configured card", configuredCardSink, { std::nullopt, "other", "Other" }, false },
                              MatchCase { "the card's source", { { "media.class", "Audio/Source" }, { "api.alsa.path", "pelvano" } }, { std::nullopt, "pelvano", "Pelvano" }, false },
                              MatchCase { "a node of no card", { { "media.class", "Audio/Sink" } }, { std::nullopt, "pelvano", "Pelvano" }, false }),
                          [] (const auto& info)
                          { return linuxtest::testCaseName (info.param.what); });
} // namespace
