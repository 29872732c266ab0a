/*
 * Turns the words of a pelvanoctl command into a Request, applies a Request to a ControlState, and
 * words that state for people or as JSON. parse finds the verb in a table, checks the number of
 * words, reads the target and then the value; preset commands have a table of their own. Whatever
 * is wrong with a command ends as text in Request::error, which has to be looked at before the
 * other fields are used. applyRequest carries out the verbs that change the state and leaves it
 * alone for the rest, which are the caller's to handle.
 */
#include "state/ControlCommand.h"

#include "platform/NumberText.h"
#include "state/Preset.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace ctl
{
namespace
{
// A number as the user types it: "-63.5", "0", "48000".
std::string numberText (double value)
{
    // The stream's default of six significant digits drops trailing zeros and keeps 192000 whole;
    // from a million up it would switch to an exponent.
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string joined (const std::vector<std::string>& texts, const char* separator)
{
    std::string text;

    for (const auto& each : texts)
        text += (text.empty() ? "" : separator) + each;

    return text;
}

std::string rateChoices (const char* separator)
{
    std::vector<std::string> rates;

    for (const auto rate : platform::pelvanoSampleRates)
        rates.push_back (numberText (rate));

    return joined (rates, separator);
}

// "1/2 3/4 5/6 7/8" with the separator given.
std::string pairChoices (const char* separator)
{
    std::vector<std::string> pairs;

    for (int pair = 0; pair < ControlState::pairs; ++pair)
        pairs.push_back (ControlTarget::pairName (pair));

    return joined (pairs, separator);
}

std::string channelRange()
{
    return "1-" + std::to_string (ControlState::channels);
}

std::string faderRange()
{
    return numberText (ControlState::bottomDecibels) + " to " + numberText (ControlState::topDecibels);
}

std::string rangeEndText (bool top)
{
    return top ? numberText (ControlState::topDecibels) + " dB, the top" : numberText (ControlState::bottomDecibels) + " dB, the bottom";
}

Request failure (std::string error)
{
    // The verb keeps its default here, so a caller must look at error before verb.
    Request request;
    request.error = std::move (error);
    return request;
}

std::optional<ControlTarget> parseTarget (const std::string& text, Request& request, bool pairsOnly)
{
    const auto target = ControlTarget::parse (text);

    // With pairsOnly a single channel is an error as well, yet the parsed target is still
    // returned: request.error, not the result, tells whether it was accepted.
    if (! target.has_value() || (pairsOnly && target->kind == ControlTarget::Kind::channel))
    {
        const auto pairs = "pair (" + pairChoices (", ") + ") or master";
        request.error = "'" + text + "' is no " + (pairsOnly ? pairs : "channel (" + channelRange() + "), " + pairs);
    }

    return target;
}

void parseVolume (const std::vector<std::string>& a, Request& request)
{
    const auto value = platform::parseNumberText (a[2]);

    // Three outcomes: no number, a number snapToFaderGrid gives no position for, and one that it
    // moves onto the faders' grid.
    if (! value.has_value())
        request.error = "'" + a[2] + "' is not a number of dB";
    else if (const auto snapped = snapToFaderGrid (*value))
        request.decibels = *snapped;
    else
        request.error = a[2] + " dB is outside the faders' range, " + faderRange() + " dB";
}

void parseNudge (const std::vector<std::string>& a, Request& request)
{
    const auto value = platform::parseNumberText (a[2]);

    // The sign is required: a bare 3 could be meant as a level and is refused.
    if (! value.has_value() || (a[2][0] != '+' && a[2][0] != '-'))
        request.error = "'" + a[2] + "' is not a signed distance in dB, such as +3 or -1.5";
    else
        request.decibels = std::round (*value / ControlState::stepDecibels) * ControlState::stepDecibels;
}

void parseMute (const std::vector<std::string>& a, Request& request)
{
    if (a[2] == "on")
        request.mute = MuteChange::on;
    else if (a[2] == "off")
        request.mute = MuteChange::off;
    else if (a[2] == "toggle")
        request.mute = MuteChange::toggle;
    else
        request.error = "'" + a[2] + "' is none of on, off, toggle";
}

void parseRate (const std::vector<std::string>& a, Request& request)
{
    const auto value = platform::parseNumberText (a[1]);

    // An exact match is needed. Text that is no number leaves value empty, which equals no rate,
    // so rate stays 0 and the error below follows.
    for (const auto rate : platform::pelvanoSampleRates)
        if (value == rate)
            request.rate = rate;

    if (request.rate == 0.0)
        request.error = "'" + a[1] + "' is none of the rates " + rateChoices (" ");
}

/** Each verb with its number of arguments after the verb. */
struct VerbShape
{
    const char* name;
    Request::Verb verb;
    size_t arguments;
};

// preset is not in here: parse turns to parsePresetRequest once this table has no match.
constexpr VerbShape verbs[] = { { "status", Request::Verb::status, 0 },
                                { "volume", Request::Verb::volume, 2 },
                                { "nudge", Request::Verb::nudge, 2 },
                                { "mute", Request::Verb::mute, 2 },
                                { "link", Request::Verb::link, 2 },
                                { "rate", Request::Verb::rate, 1 },
                                { "defaults", Request::Verb::defaults, 0 },
                                { "apply", Request::Verb::apply, 0 },
                                { "doctor", Request::Verb::doctor, 0 },
                                { "help", Request::Verb::help, 0 } };

Request parsePresetRequest (const std::vector<std::string>& a)
{
    struct PresetShape
    {
        const char* name;
        Request::Verb verb;
        size_t arguments; // after "preset", with its name
    };

    // The counts include the subcommand: 'preset export NAME FILE' is four words, 3 + 1 for preset
    // itself.
    constexpr PresetShape shapes[] = { { "list", Request::Verb::presetList, 1 },
                                       { "save", Request::Verb::presetSave, 2 },
                                       { "load", Request::Verb::presetLoad, 2 },
                                       { "delete", Request::Verb::presetDelete, 2 },
                                       { "export", Request::Verb::presetExport, 3 },
                                       { "import", Request::Verb::presetImport, 2 } };

    for (const auto& shape : shapes)
    {
        // The size is tested first, as a bare 'preset' has no a[1]; it falls through to the
        // failure at the end.
        if (a.size() < 2 || a[1] != shape.name)
            continue;

        // load alone may have a fourth word, and only --rate: 'preset load NAME --rate' passes
        // although its table entry allows three words.
        const auto withRate = shape.verb == Request::Verb::presetLoad && a.size() == 4 && a[3] == "--rate";

        if (a.size() != shape.arguments + 1 && ! withRate)
            return failure ("'preset " + a[1] + "' takes " + std::to_string (shape.arguments - 1) + " argument(s)");

        Request request;
        request.verb = shape.verb;
        request.withRate = withRate;

        if (shape.verb == Request::Verb::presetImport)
            request.path = a[2];
        else if (shape.arguments >= 2)
            request.presetName = a[2];

        if (shape.verb == Request::Verb::presetExport)
            request.path = a[3];

        // list has no name and import is given only a file, so neither has a name to check here;
        // for the others checkName's text becomes the request's error.
        if (shape.verb != Request::Verb::presetList && shape.verb != Request::Verb::presetImport)
            request.error = presets::checkName (request.presetName);

        return request;
    }

    return failure ("'preset' takes list, save, load, delete, export or import");
}
} // namespace

// presetSave and presetLoad give false, although applyRequest leaves the state alone for them too:
// a caller has to handle those two separately.
bool isPresetFileVerb (Request::Verb verb)
{
    return verb == Request::Verb::presetList || verb == Request::Verb::presetDelete || verb == Request::Verb::presetExport || verb == Request::Verb::presetImport;
}

// Returns a notice for the user, empty when there is nothing to tell. The request must have come
// out of parse without an error, as error is not looked at again here.
std::string applyRequest (const Request& request, ControlState& state)
{
    switch (request.verb)
    {
        case Request::Verb::volume:
            setVolume (state, request.target, request.decibels);
            return {};
        case Request::Verb::nudge:
            // Stopping short is a notice, not a failure. The distance's sign names the end: +3
            // stops at the top, -3 at the bottom.
            if (nudgeVolume (state, request.target, request.decibels))
                return "pelvanoctl: " + request.target.describe() + " stopped at " + rangeEndText (request.decibels > 0.0) + " of the range";
            return {};
        case Request::Verb::mute:
            setMute (state, request.target, request.mute);
            return {};
        case Request::Verb::link:
            setLink (state, request.target, request.linked);
            return {};
        case Request::Verb::defaults:
            state = ControlState::factory();
            return {};
        // Spelled out instead of a default, so that a compiler can warn when a new verb has no
        // case.
        case Request::Verb::help:
        case Request::Verb::status:
        case Request::Verb::rate:
        case Request::Verb::apply:
        case Request::Verb::doctor:
        case Request::Verb::presetList:
        case Request::Verb::presetSave:
        case Request::Verb::presetLoad:
        case Request::Verb::presetDelete:
        case Request::Verb::presetExport:
        case Request::Verb::presetImport:
            break;
    }

    return {};
}

std::string statusText (const ControlState& state, bool present, double rate)
{
    std::string text = present ? "Pelvano: connected" : "Pelvano: not connected";

    if (rate > 0.0)
        text += ", " + std::to_string ((int) rate) + " Hz";

    text += "\n";

    for (int i = 0; i < ControlState::channels; ++i)
    {
        text += "  " + std::to_string (i + 1) + ": " + juce::String (state.faders[(size_t) i], 1).toStdString() + " dB";
        text += state.mutes[(size_t) i] ? ", muted" : "";
        // Only the first channel of a pair mentions the link: i = 2 is channel 3, looks at
        // links[1] and adds 'linked with 4'.
        text += i % 2 == 0 && state.links[(size_t) (i / 2)] ? ", linked with " + std::to_string (i + 2) : "";
        text += "\n";
    }

    // The master's link and its two mutes share the arrays of the pairs and channels, at indices
    // of their own.
    text += std::string ("  master: ") + (state.links[ControlState::masterLink] ? "linked" : "not linked");
    text += state.mutes[ControlState::masterLeftMute] ? ", left muted" : "";
    text += state.mutes[ControlState::masterRightMute] ? ", right muted" : "";
    return text + "\n";
}

Request parse (const std::vector<std::string>& arguments)
{
    auto a = arguments;
    auto json = false;

    // --json is accepted only as the one word after status. It is taken off here so that the count
    // below finds status alone; with another verb it counts as an argument.
    if (! a.empty() && a.front() == "status" && a.size() == 2 && a.back() == "--json")
    {
        json = true;
        a.pop_back();
    }

    if (a.empty())
        return failure ("no command given");

    for (const auto& shape : verbs)
    {
        if (a.front() != shape.name)
            continue;

        // 'volume 3 -10' is three words, 2 + 1. The value parsers index a[1] and a[2] unchecked
        // and rely on this test.
        if (a.size() != shape.arguments + 1)
            return failure ("'" + a.front() + "' takes " + std::to_string (shape.arguments) + " argument(s)");

        Request request;
        request.verb = shape.verb;
        request.json = json;

        // Each verb with two arguments takes its target first; a new one of that shape has to do
        // the same. link alone refuses a single channel.
        if (shape.arguments == 2)
            if (const auto target = parseTarget (a[1], request, shape.verb == Request::Verb::link))
                request.target = *target;

        // A bad target ends here, so that an error in the value cannot replace its message.
        if (! request.error.empty())
            return request;

        switch (shape.verb)
        {
            case Request::Verb::volume:
                parseVolume (a, request);
                break;
            case Request::Verb::nudge:
                parseNudge (a, request);
                break;
            case Request::Verb::mute:
                parseMute (a, request);
                break;
            case Request::Verb::rate:
                parseRate (a, request);
                break;
            case Request::Verb::link:
                if (a[2] != "on" && a[2] != "off")
                    request.error = "'" + a[2] + "' is neither on nor off";
                request.linked = a[2] == "on";
                break;
            default: // the verbs that take no value
                break;
        }

        return request;
    }

    if (a.front() == "preset")
        return parsePresetRequest (a);

    return failure ("unknown command '" + a.front() + "'");
}

// The ranges, rates and pair names come from the helpers that the error messages use, so a change
// to the constants shows up in both.
std::string usage()
{
    std::string text = "usage: pelvanoctl status [--json]\n";
    text += "       pelvanoctl volume CH|PAIR|master DB     " + faderRange() + ", in " + numberText (ControlState::stepDecibels) + " dB steps\n";
    text += "       pelvanoctl nudge CH|PAIR|master +DB|-DB  stops at the ends of the range\n"
            "       pelvanoctl mute CH|PAIR|master on|off|toggle\n"
            "       pelvanoctl link PAIR|master on|off\n";
    text += "       pelvanoctl rate " + rateChoices ("|") + "\n";
    text += "       pelvanoctl defaults\n"
            "       pelvanoctl preset list | save NAME | load NAME [--rate] | delete NAME\n"
            "       pelvanoctl preset export NAME FILE | import FILE\n"
            "       pelvanoctl apply                          the stored state to the interface, again over another program's restore\n"
            "       pelvanoctl doctor                         what stands in the way of a working Pelvano, and the versions\n";
    text += "CH is " + channelRange() + ", PAIR one of " + pairChoices (" ") + ". Exit: 0 done, 1 no interface, 2 usage.\n";
    return text;
}

std::string statusJson (const ControlState& state, bool present, double rate)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("schema", 1);
    root->setProperty ("present", present);
    // Without a positive rate the key stays, with null as its value, where statusText leaves the
    // rate out.
    root->setProperty ("rate", rate > 0.0 ? juce::var ((int) rate) : juce::var());

    juce::Array<juce::var> channels;

    for (int i = 0; i < ControlState::channels; ++i)
    {
        auto channel = std::make_unique<juce::DynamicObject>();
        channel->setProperty ("channel", i + 1);
        // The fader's own setting, not rounded to one decimal as in statusText; output_db below is
        // what outputDecibels works out for the channel.
        channel->setProperty ("volume_db", state.faders[(size_t) i]);
        channel->setProperty ("muted", state.mutes[(size_t) i]);
        channel->setProperty ("output_db", state.outputDecibels (i));
        channels.add (juce::var (channel.release()));
    }

    juce::Array<juce::var> pairs;

    for (int p = 0; p < ControlState::pairs; ++p)
    {
        auto pair = std::make_unique<juce::DynamicObject>();
        pair->setProperty ("pair", juce::String (ControlTarget::pairName (p)));
        pair->setProperty ("linked", state.links[(size_t) p]);
        pairs.add (juce::var (pair.release()));
    }

    auto master = std::make_unique<juce::DynamicObject>();
    master->setProperty ("linked", state.links[ControlState::masterLink]);
    master->setProperty ("muted_left", state.mutes[ControlState::masterLeftMute]);
    master->setProperty ("muted_right", state.mutes[ControlState::masterRightMute]);

    // juce::var copies an array, so both lists are added only once they are full.
    root->setProperty ("channels", channels);
    root->setProperty ("pairs", pairs);
    root->setProperty ("master", juce::var (master.release()));
    return juce::JSON::toString (juce::var (root.release()), true).toStdString();
}

} // namespace ctl
