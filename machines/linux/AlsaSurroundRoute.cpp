/*
 * Turns the transfer table in ALSA's USB card file into a route, a vector indexed by PCM channel
 * that holds card channels. surroundRouteOf hands out that route for nodes of the USB driver and
 * an empty one for the rest; the file is parsed on the first such request.
 */
#include "machines/linux/AlsaSurroundRoute.h"

#include "machines/linux/AlsaHandles.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <memory>

namespace platform
{
linuxaudio::AlsaCard asAlsaCard (const AlsaCardIdentity& card)
{
    // The -1 that marks a card unknown to the kernel becomes an empty optional.
    return { card.index >= 0 ? std::optional<int> (card.index) : std::nullopt, card.controlName, card.name };
}

const linuxaudio::SurroundRoute& surroundRouteOf (const linuxaudio::NodeProperties& node)
{
    // Static because a reference is returned, which must outlive the call.
    static const linuxaudio::SurroundRoute none;
    const auto driver = node.find ("alsa.driver_name");
    return driver != node.end() && driver->second == "snd_usb_audio" ? usbSurround71Route() : none;
}

namespace
{
using Config = std::unique_ptr<snd_config_t, ConfigDeleter>;

Config loadConfig (const std::string& path)
{
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;

    if (snd_config_top (&top) < 0)
        return nullptr;

    // Owned from here on, so every later return frees the tree.
    Config config (top);

    if (snd_input_stdio_open (&input, path.c_str(), "r") < 0)
        return nullptr;

    const auto loaded = snd_config_load (top, input);
    snd_input_close (input);
    return loaded < 0 ? nullptr : std::move (config);
}

// Reads a node's key as a channel number; a key with anything but digits after the number, such as
// "2x", gives -1.
int channelOf (snd_config_t* node)
{
    const char* id = nullptr;

    if (snd_config_get_id (node, &id) < 0 || id == nullptr)
        return -1;

    char* end = nullptr;
    const auto value = std::strtol (id, &end, 10);
    return end != id && *end == '\0' ? (int) value : -1;
}
} // namespace

linuxaudio::SurroundRoute readSurround71Route (const std::string& cardFile)
{
    const auto config = loadConfig (cardFile);
    snd_config_t* table = nullptr;

    if (config == nullptr || snd_config_search (config.get(), "USB-Audio.pcm.surround71.0.default.ttable", &table) < 0)
        return {};

    linuxaudio::SurroundRoute route;
    snd_config_iterator_t i, next;

    // ttable.<PCM channel>.<card channel> 1
    snd_config_for_each (i, next, table)
    {
        auto* row = snd_config_iterator_entry (i);
        const auto from = channelOf (row);
        snd_config_iterator_t j, nextInRow;

        if (from < 0 || snd_config_get_type (row) != SND_CONFIG_TYPE_COMPOUND)
            continue;

        snd_config_for_each (j, nextInRow, row)
        {
            const auto to = channelOf (snd_config_iterator_entry (j));

            if (to < 0)
                continue;

            // Grows the route on demand and marks channels without an entry as -1. An entry 2.4 in
            // an empty route makes it { -1, -1, 4 }.
            if ((int) route.size() <= from)
                route.resize ((std::size_t) from + 1, -1);

            // The entry's gain is not read, and a later entry in the same row replaces an earlier
            // one.
            route[(std::size_t) from] = to;
        }
    }

    return route;
}

const linuxaudio::SurroundRoute& usbSurround71Route()
{
    // An empty result is kept as well, so a failed read is not tried again.
    static const auto route = readSurround71Route (std::string (snd_config_topdir()) + "/cards/USB-Audio.conf");
    return route;
}
} // namespace platform
