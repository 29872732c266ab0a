/*
 * Starts programs with posix_spawnp, either to their end with the output collected through a pipe,
 * or in the background with the output appended to a log file. Both ways go through spawn, which
 * gives -1 when nothing was started, and both reap the child with waitpid. In runProgram one
 * deadline covers reading and waiting together. A ChildProgram keeps a pid above zero only until
 * the child is reaped, so a later signal cannot reach another process that was given the same
 * number.
 */
#include "ChildProgram.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace linuxtest
{
namespace
{
// The pointers lead into the strings themselves, so the vector passed in must outlive them and
// stay unchanged. The null at the end is how exec finds the end of the list.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& text : strings)
        pointers.push_back (text.data());

    pointers.push_back (nullptr);
    return pointers;
}

/** Starts the program with its standard input from /dev/null and its output on this descriptor. */
pid_t spawn (const std::vector<std::string>& command, const Environment& environment, int outputFd)
{
    // Copies, because argv and envp take pointers to writable characters; they live until
    // posix_spawnp has returned.
    auto arguments = command;
    auto variables = environment.entries();
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The descriptors made by dup2 do not inherit close-on-exec, so the child keeps its two
    // outputs while the original descriptor closes at exec.
    posix_spawn_file_actions_adddup2 (&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, outputFd, STDERR_FILENO);

    pid_t pid = -1;

    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

bool waitForEnd (pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    for (;;)
    {
        // Checked before the deadline, so even a limit of zero reaps a child that has already
        // ended.
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return true;

        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

Environment::Environment()
{
    for (auto** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back (*variable);
}

void Environment::set (const std::string& name, const std::string& value)
{
    remove (name);
    variables.push_back (name + "=" + value);
}

void Environment::remove (const std::string& name)
{
    // The equals sign keeps longer names apart: removing HOME leaves HOMEPAGE=x alone.
    const auto prefix = name + "=";
    variables.erase (std::remove_if (variables.begin(), variables.end(), [&prefix] (const std::string& entry)
                                     { return entry.rfind (prefix, 0) == 0; }),
                     variables.end());
}

ProgramResult runProgram (const std::vector<std::string>& command, const Environment& environment, std::chrono::milliseconds timeLimit)
{
    int pipeFds[2];

    // Close-on-exec keeps both ends out of other children; one that held the write end would delay
    // the end of the output.
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return {};

    const auto pid = spawn (command, environment, pipeFds[1]);
    ::close (pipeFds[1]);
    ProgramResult result;

    if (pid < 0)
    {
        ::close (pipeFds[0]);
        result.output = "could not start " + command.front();
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    char buffer[4096];

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        pollfd readable { pipeFds[0], POLLIN, 0 };

        if (left <= 0 || ::poll (&readable, 1, (int) left) <= 0)
            break;

        const auto count = ::read (pipeFds[0], buffer, sizeof (buffer));

        // Zero means that the last holder of the write end has closed it, which can be before the
        // program itself ends.
        if (count <= 0)
            break;

        result.output.append (buffer, (std::size_t) count);
    }

    ::close (pipeFds[0]);
    // The wait gets only what reading left over: output that closes after 19 of 20 seconds leaves
    // one second. The clamp turns an overrun into zero.
    const auto left = std::max (std::chrono::steady_clock::duration::zero(), deadline - std::chrono::steady_clock::now());
    int status = 0;

    if (! waitForEnd (pid, std::chrono::duration_cast<std::chrono::milliseconds> (left), status))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
        // The status is still -1 here, and the output read so far is kept.
        return result;
    }

    result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

ChildProgram::ChildProgram (const std::vector<std::string>& command, const Environment& environment, const std::string& logFile)
{
    const auto logFd = ::open (logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    if (logFd < 0)
        return;

    pid = spawn (command, environment, logFd);
    ::close (logFd);
}

ChildProgram::~ChildProgram()
{
    end (SIGTERM);
}

bool ChildProgram::isRunning()
{
    int status = 0;

    // A successful waitpid takes the child's exit status away for good, so the pid is forgotten at
    // once.
    if (pid > 0 && ::waitpid (pid, &status, WNOHANG) == pid)
        pid = -1;

    return pid > 0;
}

void ChildProgram::end (int signal)
{
    if (pid <= 0)
        return;

    int status = 0;
    ::kill (pid, signal);

    if (! waitForEnd (pid, std::chrono::seconds (5), status))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    pid = -1;
}
} // namespace linuxtest
