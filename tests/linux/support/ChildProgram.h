#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace linuxtest
{
/** The environment a test hands its programs: this process's, with some variables set or removed. */
class Environment final
{
public:
    /** This process's environment. */
    Environment();

    void set (const std::string& name, const std::string& value);
    void remove (const std::string& name);

    std::vector<std::string> entries() const { return variables; }

private:
    std::vector<std::string> variables;
};

/** What a program that ran to its end printed and how it ended (its exit status, or -1 when it
    was ended because it ran past its time). */
struct ProgramResult
{
    int status = -1;
    std::string output;
};

/** Runs a program to its end with this environment, its standard output and errors collected;
    ended with SIGKILL if it runs longer than the time given. */
ProgramResult runProgram (const std::vector<std::string>& command, const Environment& environment,
                          std::chrono::milliseconds timeLimit = std::chrono::seconds (20));

/** A program started in the background, its output going to a file; ended (SIGTERM, then
    SIGKILL) when this goes. */
class ChildProgram final
{
public:
    ChildProgram (const std::vector<std::string>& command, const Environment& environment, const std::string& logFile);
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool isRunning();
    pid_t getPid() const { return pid; }

    /** Sends the signal and waits for the program's end. */
    void end (int signal);

private:
    pid_t pid = -1;
};
} // namespace linuxtest
