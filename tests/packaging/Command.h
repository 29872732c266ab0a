#pragma once

#include <map>
#include <string>
#include <vector>

/** What a program printed on each of its streams, and how it ended. */
struct CommandResult
{
    int exitCode = -1; // -1: it could not be started, or it was ended for running too long
    std::string out, err;
};

/** Runs a program found on PATH to its end, with these variables added to the environment. */
CommandResult runCommand (const std::vector<std::string>& command,
                          const std::map<std::string, std::string>& extraEnvironment = {},
                          int timeoutMs = 120000);
