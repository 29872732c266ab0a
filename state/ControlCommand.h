#pragma once

#include "state/ControlState.h"

#include <string>
#include <vector>

/** The control commands (pelvanoctl's verbs): what their arguments ask for, and what they do
    to a control state, wherever that state lives (the settings file, or a running panel). */
namespace ctl
{
enum ExitCode
{
    done = 0,
    noInterface = 1, ///< no Pelvano, or nothing that can reach it: one line says why
    usageError = 2   ///< arguments that make no sense, or a value the faders cannot take
};

struct Request
{
    enum class Verb
    {
        help,
        status,
        volume,
        nudge,
        mute,
        link,
        rate,
        defaults,
        apply,
        doctor,
        presetList,
        presetSave,
        presetLoad,
        presetDelete,
        presetExport,
        presetImport
    };

    Verb verb = Verb::help;
    bool json = false;
    ControlTarget target;
    double decibels = 0.0; ///< volume: on the grid; nudge: the distance
    MuteChange mute = MuteChange::toggle;
    bool linked = true;
    double rate = 0.0;
    std::string presetName; ///< checked: it can be a file's name
    std::string path;       ///< preset export and import
    bool withRate = false;  ///< preset load --rate: the rate is global to the computer
    std::string error;      ///< set when the arguments make no sense
};

Request parse (const std::vector<std::string>& arguments);

std::string usage();

/** The preset verbs that touch only preset files, never the interface or the settings. */
bool isPresetFileVerb (Request::Verb verb);

/** Changes the state as a volume, nudge, mute, link or defaults request asks; a line for the
    user (a nudge that stopped at an end), empty when there is nothing to say. */
std::string applyRequest (const Request& request, ControlState& state);

/** The status as `status` prints it, and as `status --json` does (schema 1, see the README). */
std::string statusText (const ControlState& state, bool present, double rate);
std::string statusJson (const ControlState& state, bool present, double rate);
} // namespace ctl
