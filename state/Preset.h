#pragma once

#include "state/ControlState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** A named snapshot of the faders, mutes and links, and the rate when it could be read, kept
    as one small text file:

        Pelvano preset 1
        fader 1 -12.5          one line per channel 1..8, dB on the faders' 0.5 dB grid (or
                               below their range, as another program left the channel)
        mute 1 off             channels 1..8, then master-left and master-right: on or off
        link 1/2 on            pairs 1/2 .. 7/8, then master: on or off
        rate 48000             optional

    Every line but the rate must be there exactly once, in any order; anything else (another
    first line, an unknown or repeated line, a value off the grid) makes the file no preset.
*/
struct Preset
{
    ControlState state;
    std::optional<double> rate;
};

std::string formatPreset (const Preset& preset);

/** The preset in the text, or why it is none. */
struct ParsedPreset
{
    std::optional<Preset> preset;
    std::string error;
};
ParsedPreset parsePreset (const std::string& text);

/** Presets under the settings folder: Pelvano/presets/NAME.preset. */
namespace presets
{
constexpr int longestName = 64;

/** Why a name cannot be a preset's, or empty when it can: not empty, at most longestName
    bytes, no '/', no "..", no control character, not starting with a dot. */
std::string checkName (const std::string& name);

juce::File getFolder();
juce::File getFile (const std::string& name);

/** The names, sorted. */
std::vector<std::string> list();

/** Reads and checks a preset file; the error says why it is none. */
ParsedPreset read (const juce::File& file);

/** Writes the file whole or not at all; false when it could not be written. */
bool write (const juce::File& file, const Preset& preset);
} // namespace presets
