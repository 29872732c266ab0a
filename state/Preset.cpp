/*
 * Turns a preset into lines of text and back, and keeps those texts as files in the presets
 * folder. Writing and checking take their line names from the same helpers, so the two agree on
 * every key. The parser first gathers all lines in a map, then takes out each required key and the
 * optional rate; whatever is left over makes the text no preset. Reading a file checks its size
 * and encoding before parsing, and writing formats the preset first and then swaps the file in.
 * Finding a preset's file does not check the name, so checkName has to come before it.
 */
#include "state/Preset.h"

#include "platform/NumberText.h"
#include "state/PanelSettings.h"

#include <map>
#include <sstream>

namespace
{
constexpr const char* firstLine = "Pelvano preset 1";
// A full preset is 25 short lines, the longest of the fixed ones 22 bytes ("mute master-right off"
// and its line end), so this leaves ample room for blank lines.
constexpr juce::int64 largestFileBytes = 4096;
constexpr const char* suffix = ".preset";

std::string muteName (int muteIndex)
{
    if (muteIndex == ControlState::masterLeftMute)
        return "master-left";

    if (muteIndex == ControlState::masterRightMute)
        return "master-right";

    return std::to_string (muteIndex + 1);
}

// Pairs count from 0 and channels from 1: index 3 gives "7/8".
std::string linkName (int linkIndex)
{
    if (linkIndex == ControlState::masterLink)
        return "master";

    return std::to_string (2 * linkIndex + 1) + "/" + std::to_string (2 * linkIndex + 2);
}

std::string onOff (bool on)
{
    return on ? "on" : "off";
}

/** Every line a preset must hold, by its key ("fader 1", "mute master-left", ...). */
std::vector<std::string> requiredKeys()
{
    // The order matters: parsePreset tells from a key's position which array it fills. With 8
    // channels and 4 pairs, 0 to 7 are faders, 8 to 17 mutes and 18 to 22 links.
    std::vector<std::string> keys;

    for (int i = 0; i < ControlState::channels; ++i)
        keys.push_back ("fader " + std::to_string (i + 1));

    for (int i = 0; i < ControlState::channels + 2; ++i)
        keys.push_back ("mute " + muteName (i));

    for (int i = 0; i < ControlState::pairs + 1; ++i)
        keys.push_back ("link " + linkName (i));

    return keys;
}

std::optional<bool> parseOnOff (const std::string& text)
{
    if (text == "on" || text == "off")
        return text == "on";

    return std::nullopt;
}

std::optional<double> parseFader (const std::string& text)
{
    const auto value = platform::parseNumberText (text);

    // On the faders' grid, or below their range as another program left the channel.
    if (! value.has_value() || *value > ControlState::topDecibels || *value < quietestStoredDecibels)
        return std::nullopt;

    // A value within the faders' range must already be on the grid, so -12.5 passes and -12.3 is
    // refused rather than rounded. Below the range there is no grid to hold it to.
    if (*value >= ControlState::bottomDecibels && snapToFaderGrid (*value) != *value)
        return std::nullopt;

    // Minus zero equals zero, so "-0.0" comes back as plain 0.0 and is not written out with a sign
    // later.
    return *value == 0.0 ? 0.0 : *value;
}

/** Splits "key words value" at its last space. */
std::optional<std::pair<std::string, std::string>> splitLine (const std::string& line)
{
    // Keys hold spaces themselves, values do not: "mute master-left on" must give "mute
    // master-left" and "on".
    const auto space = line.rfind (' ');

    if (space == std::string::npos || space == 0 || space + 1 == line.size())
        return std::nullopt;

    return std::pair { line.substr (0, space), line.substr (space + 1) };
}
} // namespace

std::string formatPreset (const Preset& preset)
{
    std::string text = std::string (firstLine) + "\n";
    const auto& state = preset.state;

    // One decimal holds each 0.5 dB step exactly; a level below the faders' range is rounded to a
    // tenth.
    for (int i = 0; i < ControlState::channels; ++i)
        text += "fader " + std::to_string (i + 1) + " " + juce::String (state.faders[(size_t) i], 1).toStdString() + "\n";

    for (int i = 0; i < ControlState::channels + 2; ++i)
        text += "mute " + muteName (i) + " " + onOff (state.mutes[(size_t) i]) + "\n";

    for (int i = 0; i < ControlState::pairs + 1; ++i)
        text += "link " + linkName (i) + " " + onOff (state.links[(size_t) i]) + "\n";

    // Written as a whole number because parsePreset takes no fraction: 44100.0 becomes "rate
    // 44100".
    if (preset.rate.has_value())
        text += "rate " + std::to_string ((int) *preset.rate) + "\n";

    return text;
}

ParsedPreset parsePreset (const std::string& text)
{
    std::istringstream lines (text);
    std::string line;

    // getline drops only the '\n', so a file with "\r\n" line ends already fails here.
    if (! std::getline (lines, line) || line != firstLine)
        return { std::nullopt, "it is no Pelvano preset (its first line is not \"" + std::string (firstLine) + "\")" };

    std::map<std::string, std::string> values;

    while (std::getline (lines, line))
    {
        if (line.empty())
            continue;

        const auto split = splitLine (line);

        // emplace leaves an existing key alone and reports it, so a repeated line is an error
        // instead of one of the two values winning silently.
        if (! split.has_value() || ! values.emplace (split->first, split->second).second)
            return { std::nullopt, "the line \"" + line + "\" is unreadable or repeated" };
    }

    Preset preset;
    auto& state = preset.state;
    const auto keys = requiredKeys();

    for (size_t k = 0; k < keys.size(); ++k)
    {
        const auto found = values.find (keys[k]);

        if (found == values.end())
            return { std::nullopt, "the line \"" + keys[k] + " ...\" is missing" };

        const auto i = (int) k;
        const auto isFader = i < ControlState::channels;
        // Follows the order of requiredKeys: position 8 is the first mute and goes to mutes[0], 17
        // goes to mutes[9], and 18 goes to links[0].
        const auto isMute = ! isFader && i < 2 * ControlState::channels + 2;
        const auto fader = isFader ? parseFader (found->second) : std::nullopt;
        const auto flag = isFader ? std::nullopt : parseOnOff (found->second);

        if (isFader ? ! fader.has_value() : ! flag.has_value())
            return { std::nullopt, "\"" + keys[k] + " " + found->second + "\" holds no value a preset can have" };

        if (isFader)
            state.faders[(size_t) i] = *fader;
        else if (isMute)
            state.mutes[(size_t) (i - ControlState::channels)] = *flag;
        else
            state.links[(size_t) (i - 2 * ControlState::channels - 2)] = *flag;

        // Taking out each key once it is used leaves only the rate and unknown lines for the
        // checks below.
        values.erase (found);
    }

    if (const auto rate = values.find ("rate"); rate != values.end())
    {
        // getIntValue stops at the first character that is no digit, so the number is written out
        // again and compared: "48000x", "048000" and "48000.0" are all refused, as is a number too
        // large for an int.
        const auto hz = juce::String (rate->second).getIntValue();

        if (hz <= 0 || std::to_string (hz) != rate->second)
            return { std::nullopt, "\"rate " + rate->second + "\" is no rate" };

        preset.rate = (double) hz;
        values.erase (rate);
    }

    if (! values.empty())
        return { std::nullopt, "the line \"" + values.begin()->first + " " + values.begin()->second + "\" is no preset's" };

    return { preset, {} };
}

namespace presets
{
std::string checkName (const std::string& name)
{
    if (name.empty())
        return "a preset needs a name";

    if (name.size() > (size_t) longestName)
        return "a preset's name is at most " + std::to_string (longestName) + " bytes long";

    // getChildFile would follow a slash or ".." to a place outside the presets folder. front()
    // needs the test for an empty name above to come first.
    if (name.find ('/') != std::string::npos || name.find ("..") != std::string::npos || name.front() == '.')
        return "a preset's name holds no '/', no \"..\" and does not start with '.'";

    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
    // accented letters would count as control characters.
    for (const auto c : name)
        if ((unsigned char) c < 0x20 || c == 0x7f)
            return "a preset's name holds no control characters";

    if (! juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size()))
        return "a preset's name must be UTF-8 text";

    return {};
}

juce::File getFolder()
{
    return getUserConfigFolder().getChildFile ("Pelvano").getChildFile ("presets");
}

juce::File getFile (const std::string& name)
{
    return getFolder().getChildFile (juce::String::fromUTF8 (name.c_str()) + suffix);
}

std::vector<std::string> list()
{
    std::vector<std::string> names;

    // Only the last extension is cut, so "a.b.preset" is listed as "a.b". The folder gives its
    // files in no set order, and the sort goes by bytes, putting capitals before small letters.
    for (const auto& file : getFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + suffix))
        names.push_back (file.getFileNameWithoutExtension().toStdString());

    std::sort (names.begin(), names.end());
    return names;
}

ParsedPreset read (const juce::File& file)
{
    if (! file.existsAsFile())
        return { std::nullopt, "there is no file " + file.getFullPathName().toStdString() };

    // Tested before loading, so that a huge file is never read into memory.
    if (file.getSize() > largestFileBytes)
        return { std::nullopt, "it is far larger than a preset" };

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return { std::nullopt, "it cannot be read" };

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return { std::nullopt, "it is not text" };

    return parsePreset (bytes.toString().toStdString());
}

bool write (const juce::File& file, const Preset& preset)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The temporary file lies beside the target and replaces it only after a complete write; if
    // either step fails, the old preset stays and the temporary file is deleted as this object
    // goes.
    juce::TemporaryFile temporary (file);
    const auto text = formatPreset (preset);

    return temporary.getFile().replaceWithData (text.data(), text.size()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace presets
