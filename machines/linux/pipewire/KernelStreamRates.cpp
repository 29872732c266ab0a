/*
 * Reads a USB card's stream file as text and turns each playback rate line into one RateOffer,
 * either a list or a range. The reader loads the file and hands its text to the parser, which
 * works on any string and so needs no card.
 */
#include "machines/linux/pipewire/KernelStreamRates.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace linuxaudio
{
namespace
{
// Everything but digits separates numbers, so "8000 - 48000 (continuous)" gives 8000 and 48000;
// the dash is never read as a sign.
std::vector<int> numbersIn (const std::string& text)
{
    std::vector<int> numbers;

    for (std::size_t i = 0; i < text.size();)
    {
        if (! std::isdigit ((unsigned char) text[i]))
        {
            ++i;
            continue;
        }

        auto end = i;

        while (end < text.size() && std::isdigit ((unsigned char) text[end]))
            ++end;

        numbers.push_back (std::atoi (text.substr (i, end - i).c_str()));
        i = end;
    }

    return numbers;
}

std::optional<RateOffer> offerOfLine (const std::string& rates)
{
    const auto numbers = numbersIn (rates);

    if (numbers.empty())
        return std::nullopt;

    RateOffer offer;

    // A range needs both its ends; with fewer than two numbers the line is kept as a plain list.
    if (rates.find ("continuous") != std::string::npos && numbers.size() >= 2)
    {
        offer.minimum = numbers[0];
        offer.maximum = numbers[1];
    }
    else
        offer.rates = numbers;

    return offer;
}
} // namespace

std::vector<RateOffer> playbackRatesOfStreamFile (const std::string& text)
{
    std::vector<RateOffer> offers;
    std::istringstream lines (text);
    auto inPlayback = false;

    for (std::string line; std::getline (lines, line);)
    {
        // The parts start at the line's beginning; their fields are indented.
        if (! line.empty() && ! std::isspace ((unsigned char) line.front()))
            inPlayback = line.rfind ("Playback:", 0) == 0;
        else if (const auto at = line.find ("Rates:"); inPlayback && at != std::string::npos)
            if (auto offer = offerOfLine (line.substr (at + 6)))
                offers.push_back (std::move (*offer));
    }

    return offers;
}

std::optional<std::vector<RateOffer>> readKernelPlaybackRates (int cardIndex)
{
    std::ifstream file ("/proc/asound/card" + std::to_string (cardIndex) + "/stream0");

    if (! file)
        return std::nullopt;

    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    auto offers = playbackRatesOfStreamFile (text);
    // A file without any playback rate gives the same answer as a missing file, so a returned list
    // is never empty.
    return offers.empty() ? std::nullopt : std::optional<std::vector<RateOffer>> (std::move (offers));
}
} // namespace linuxaudio
