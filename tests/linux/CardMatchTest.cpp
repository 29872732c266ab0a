#include "machines/linux/pipewire/CardMatch.h"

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
};

const NodeProperties kernelCardSink { { "media.class", "Audio/Sink" }, { "api.alsa.card", "2" }, { "api.alsa.path", "front:2" }, { "alsa.card_name", "Pelvano" } };
const NodeProperties configuredCardSink { { "media.class", "Audio/Sink" }, { "api.alsa.path", "pelvano" }, { "alsa.card_name", "Pelvano" } };

class ANode : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P (ANode, IsTheSinkOfACardByItsAlsaProperties)
{
    EXPECT_EQ (linuxaudio::isSinkOfCard (GetParam().node, GetParam().card), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P (Cards, ANode,
                          ::testing::Values (
                              MatchCase { "kernel card by its number", kernelCardSink, { 2, "hw:2", "Pelvano" }, true },
                              MatchCase { "second card of the same model", kernelCardSink, { 3, "hw:3", "Pelvano" }, false },
                              MatchCase { "configured card by its device", configuredCardSink, { std::nullopt, "pelvano", "" }, true },
                              MatchCase { "configured card by its name", configuredCardSink, { std::nullopt, "other", "Pelvano" }, true },
                              MatchCase { "device of a PCM with a subdevice", { { "media.class", "Audio/Sink" }, { "api.alsa.path", "hw:5,0" } }, { std::nullopt, "hw:5", "" }, true },
                              MatchCase { "another configured card", configuredCardSink, { std::nullopt, "other", "Other" }, false },
                              MatchCase { "the card's source", { { "media.class", "Audio/Source" }, { "api.alsa.path", "pelvano" } }, { std::nullopt, "pelvano", "Pelvano" }, false },
                              MatchCase { "a node of no card", { { "media.class", "Audio/Sink" } }, { std::nullopt, "pelvano", "Pelvano" }, false }),
                          [] (const auto& info)
                          {
    std::string name;

    for (const auto c : std::string (info.param.what))
        if (std::isalnum ((unsigned char) c))
            name += c;

    return name;
});
} // namespace
