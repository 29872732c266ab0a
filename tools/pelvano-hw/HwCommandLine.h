#pragma once

#include "machines/simulator-link/HwProtocol.h"

#include <ostream>
#include <string>
#include <vector>

/** The pelvano-hw command: what its arguments ask for, and running a request against the
    simulator. Exit codes: 0 done, 1 no simulator or the simulator refused, 2 bad arguments. */
namespace hwcommand
{
enum ExitCode
{
    done = 0,
    failed = 1,
    badArguments = 2
};

struct Parsed
{
    enum class Kind
    {
        serve,
        help,
        control
    };

    Kind kind = Kind::help;
    platform::HwControl control;
    std::string presetFile; // load: the simulator serves in this preset's state
    std::string error;      // set when the arguments make no sense
};

Parsed parse (const std::vector<std::string>& arguments);

std::string usage();

/** Runs everything but serve: prints the answer to out, problems to err; returns the exit code. */
int run (const std::vector<std::string>& arguments, const std::string& socketPath, std::ostream& out, std::ostream& err);
} // namespace hwcommand
