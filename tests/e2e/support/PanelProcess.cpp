/*
 * Starts a program with fork and execve, and follows it until it has ended. isRunning is also
 * where an ended process is reaped and its exit code and peak memory are stored, so waitForExit,
 * sendSignal and the destructor all depend on the state it leaves.
 */
#include "PanelProcess.h"

#include "SharedMemoryLeftovers.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

PanelProcess::PanelProcess (const juce::StringArray& arguments, const Environment& environment, ErrorOutput errorOutput) :
    PanelProcess (getBinaryPath(), arguments, environment, errorOutput)
{
}

PanelProcess::PanelProcess (const juce::String& binary, const juce::StringArray& arguments, const Environment& environment, ErrorOutput errorOutput)
{
    // A file rather than a pipe: a process that writes much while nobody reads must not block.
    const auto errorFd = errorOutput == ErrorOutput::kept ? openErrorOutputFile() : -1;

    std::vector<std::string> argumentStrings { binary.toStdString() };

    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    std::vector<std::string> environmentStrings;

    for (const auto& [name, value] : environment)
        environmentStrings.push_back (name + "=" + value);

    // These point into the strings above, so both string lists must be complete first: growing
    // them could move the characters. Building everything before the fork also spares the child
    // any allocation.
    std::vector<char*> argv, envp;

    for (auto& s : argumentStrings)
        argv.push_back (s.data());

    for (auto& s : environmentStrings)
        envp.push_back (s.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    pid = ::fork();

    // The kernel kills the child when the thread that forked it ends, so a crashed test leaves no
    // panel behind. Exit code 127 means that execve failed.
    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // dup2 does not copy the close-on-exec flag, so stderr stays open across execve while
        // errorFd itself closes.
        if (errorFd >= 0)
            ::dup2 (errorFd, STDERR_FILENO);

        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    if (errorFd >= 0)
        ::close (errorFd);
}

int PanelProcess::openErrorOutputFile()
{
    errorOutputFile = juce::File::createTempFile ("pelvano-stderr");
    return ::open (errorOutputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

juce::String PanelProcess::readErrorOutput() const
{
    return errorOutputFile.loadFileAsString();
}

juce::StringArray PanelProcess::readOwnErrorLines() const
{
    juce::StringArray ownLines;

    for (const auto& line : juce::StringArray::fromLines (readErrorOutput()))
        if (line.startsWith ("Pelvano: "))
            ownLines.add (line);

    return ownLines;
}

PanelProcess::~PanelProcess()
{
    if (isRunning())
    {
        sendSignal (SIGKILL);
        waitForExit (5000);
    }

    errorOutputFile.deleteFile();
}

// WNOWAIT looks without reaping, so the pid stays taken until wait4. Death by a signal is stored
// as 128 plus its number: SIGKILL, 9, gives 137.
bool PanelProcess::isRunning()
{
    if (pid <= 0 || exitCode.has_value())
        return false;

    siginfo_t ended {};

    if (::waitid (P_PID, (id_t) pid, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != pid)
        return true;

    // Before the reaping, while the pid still names this process only.
    removeSharedMemoryLeftBy (pid);

    int status = 0;
    rusage usage {};
    ::wait4 (pid, &status, 0, &usage);
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    peakResidentKiB = usage.ru_maxrss;
    return false;
}

std::optional<int> PanelProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    return exitCode;
}

// The guard matters: kill with -1 would address every process the user may signal, and a reaped
// pid may belong to another process.
void PanelProcess::sendSignal (int signal) const
{
    if (pid > 0 && ! exitCode.has_value())
        ::kill (pid, signal);
}

juce::String PanelProcess::getBinaryPath()
{
    return PELVANO_APP_PATH;
}
