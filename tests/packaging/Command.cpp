/*
 * Runs a child program with posix_spawnp and collects its two streams and its exit code. Both
 * streams go to files in memory that the parent keeps open; it waits for the child up to a
 * deadline and reads the files afterwards. The argument and environment arrays only point into
 * string vectors, which must outlive the spawn.
 */
#include "Command.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
struct ScopedFd
{
    explicit ScopedFd (int fdToOwn) :
        fd (fdToOwn) {}
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close (fd);
    }

    const int fd;
};

// Inherited entries that the map also names are dropped first, so that a replaced variable does
// not stand in the list twice.
std::vector<std::string> environmentWith (const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> entries;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const auto name = text.substr (0, text.find ('='));

        if (extra.count (name) == 0)
            entries.push_back (text);
    }

    for (const auto& [name, value] : extra)
        entries.push_back (name + "=" + value);

    return entries;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged while
// they are used.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& s : strings)
        pointers.push_back (s.data());

    pointers.push_back (nullptr);
    return pointers;
}

/** Everything written to the file from its start. */
std::string contentsOf (int fd)
{
    std::string text;
    // The seek is needed because the child's copy of the descriptor shares this offset, which its
    // writes have moved on.
    char buffer[4096];
    ::lseek (fd, 0, SEEK_SET);

    for (auto got = ::read (fd, buffer, sizeof (buffer)); got > 0; got = ::read (fd, buffer, sizeof (buffer)))
        text.append (buffer, (size_t) got);

    return text;
}

/** Waits for the process to end; its wait status, or nothing once the deadline passed. */
std::optional<int> waitForExit (pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            return status;

        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

CommandResult runCommand (const std::vector<std::string>& command,
                          const std::map<std::string, std::string>& extraEnvironment,
                          int timeoutMs)
{
    // Files in memory, not pipes: a program may leave a child behind that holds its streams open
    // (a launcher does), and the output is there all the same once the program itself has ended.
    CommandResult result;
    // Close-on-exec keeps these two descriptors out of the child; the copies that dup2 makes below
    // as 1 and 2 do not carry the flag.
    const ScopedFd out (::memfd_create ("stdout", MFD_CLOEXEC)), err (::memfd_create ("stderr", MFD_CLOEXEC));

    if (command.empty() || out.fd < 0 || err.fd < 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, out.fd, 1);
    posix_spawn_file_actions_adddup2 (&actions, err.fd, 2);

    auto arguments = command;
    auto environment = environmentWith (extraEnvironment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    pid_t pid = -1;
    const auto spawned = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! spawned)
        return result;

    // A child ended by a signal takes neither branch below, so its exitCode stays -1 too.
    const auto status = waitForExit (pid, timeoutMs);

    if (! status.has_value())
    {
        ::kill (pid, SIGKILL);
        // Collects the killed child, so that it does not stay behind as a zombie.
        waitForExit (pid, timeoutMs);
    }
    else if (WIFEXITED (*status))
    {
        result.exitCode = WEXITSTATUS (*status);
    }

    result.out = contentsOf (out.fd);
    result.err = contentsOf (err.fd);
    return result;
}
