#pragma once

#include <optional>
#include <string>

namespace linuxaudio
{
/** The graph-wide clock keys of PipeWire's "settings" metadata, as its property events leave
    them: the rate the graph runs at by default and the rate forced on it (0: none). The rates
    the graph may switch to by itself do not limit a forced rate, so they are not kept. */
class ClockSettings final
{
public:
    /** Takes one property event (a null value removes the key); true when a clock key changed. */
    bool apply (const std::string& key, const char* value);

    int defaultRate() const { return clockRate; }
    int forcedRate() const { return forceRate; }

private:
    int clockRate = 0, forceRate = 0;
};

} // namespace linuxaudio
