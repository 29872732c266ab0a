#pragma once

#include "state/ControlState.h"

#include <ostream>
#include <string>
#include <vector>

/** The pelvanoctl command: what its arguments ask for, and carrying a request out on the
    interface and in the panel's settings file. */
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
        defaults
    };

    Verb verb = Verb::help;
    bool json = false;
    ControlTarget target;
    double decibels = 0.0; ///< volume: on the grid; nudge: the distance
    MuteChange mute = MuteChange::toggle;
    bool linked = true;
    double rate = 0.0;
    std::string error; ///< set when the arguments make no sense
};

Request parse (const std::vector<std::string>& arguments);

std::string usage();

/** Carries a request out: the answer to out, problems to err; returns the exit code. */
int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

/** The status as printed by `status --json`. */
std::string statusJson (const ControlState& state, bool present, double rate);
} // namespace ctl
