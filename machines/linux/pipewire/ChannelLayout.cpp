/*
 * Turns a node's text properties into channel names and into a map from card outputs to node
 * channels. The map needs only the number of names, and the start of the PCM path decides how it
 * is filled. Nothing is kept between calls, and a node without usable properties yields an empty
 * list or empty entries, not an error.
 */
#include "machines/linux/pipewire/ChannelLayout.h"

#include <cstdlib>
#include <sstream>

namespace linuxaudio
{
namespace
{
const std::string* find (const NodeProperties& node, const std::string& key)
{
    const auto found = node.find (key);
    return found == node.end() ? nullptr : &found->second;
}

bool startsWith (const std::string& text, const std::string& start)
{
    return text.rfind (start, 0) == 0;
}
} // namespace

std::vector<std::string> channelPositionsOf (const NodeProperties& node)
{
    std::vector<std::string> positions;

    if (const auto* listed = find (node, "audio.position"))
    {
        // PipeWire writes "[ FL FR ]" or "FL,FR".
        auto text = *listed;

        for (auto& c : text)
            if (c == ',' || c == '[' || c == ']')
                c = ' ';

        std::istringstream words (text);

        for (std::string word; words >> word;)
            positions.push_back (word);
    }

    const auto* channels = find (node, "audio.channels");
    const auto count = channels != nullptr ? (std::size_t) std::strtoul (channels->c_str(), nullptr, 10) : positions.size();

    // The count wins over the names: "FL,FR" with audio.channels "4" becomes AUX0 to AUX3. A count
    // that is not a number parses as 0 and leaves the list empty.
    if (positions.size() != count)
    {
        positions.clear();

        for (std::size_t i = 0; i < count; ++i)
            positions.push_back ("AUX" + std::to_string (i));
    }

    return positions;
}

std::vector<std::optional<std::size_t>> nodeChannelOfEachOutput (const NodeProperties& node, std::size_t outputs,
                                                                 const SurroundRoute& surround71)
{
    const auto channels = channelPositionsOf (node).size();
    const auto* pathValue = find (node, "api.alsa.path");
    const auto path = pathValue != nullptr ? *pathValue : std::string();
    std::vector<std::optional<std::size_t>> channelOf (outputs);

    const auto place = [&] (std::size_t channel, std::size_t output)
    {
        // Pairs outside the node's channels or the card's outputs are dropped, so a route longer
        // than either cannot write past channelOf.
        if (channel < channels && output < outputs)
            channelOf[output] = channel;
    };

    if (startsWith (path, "surround71:") && ! surround71.empty())
    {
        // Negative entries are skipped before the cast, which would turn them into huge output
        // numbers.
        for (std::size_t channel = 0; channel < surround71.size(); ++channel)
            if (surround71[channel] >= 0)
                place (channel, (std::size_t) surround71[channel]);
    }
    else if (startsWith (path, "front:"))
    {
        place (0, 0);
        place (1, 1);
    }
    else
    {
        for (std::size_t channel = 0; channel < channels; ++channel)
            place (channel, channel);
    }

    return channelOf;
}
} // namespace linuxaudio
