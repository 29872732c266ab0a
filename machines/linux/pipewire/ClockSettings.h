#pragma once

#include <optional>
#include <string>
#include <vector>

namespace linuxaudio
{
/** The graph-wide clock keys of PipeWire's "settings" metadata, as its property events leave
    them: the rate the graph runs at by default, the rate forced on it (0: none) and the rates it
    may switch to. */
class ClockSettings final
{
public:
    /** Takes one property event (a null value removes the key); true when a clock key changed. */
    bool apply (const std::string& key, const char* value);

    int defaultRate() const { return clockRate; }
    int forcedRate() const { return forceRate; }

    /** The rates the graph may run at; the default rate alone while none are listed. */
    std::vector<int> allowedRates() const;

private:
    int clockRate = 0, forceRate = 0;
    std::vector<int> allowed;
};

/** The integers of a list such as "[ 44100, 48000 ]", in order. */
std::vector<int> parseRateList (const std::string& text);
} // namespace linuxaudio
