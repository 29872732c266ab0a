#include "PanelProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

PanelProcess::PanelProcess (const juce::StringArray& arguments, const Environment& environment) :
    PanelProcess (getBinaryPath(), arguments, environment)
{
}

PanelProcess::PanelProcess (const juce::String& binary, const juce::StringArray& arguments, const Environment& environment)
{
    std::vector<std::string> argumentStrings { binary.toStdString() };

    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    std::vector<std::string> environmentStrings;

    for (const auto& [name, value] : environment)
        environmentStrings.push_back (name + "=" + value);

    std::vector<char*> argv, envp;

    for (auto& s : argumentStrings)
        argv.push_back (s.data());

    for (auto& s : environmentStrings)
        envp.push_back (s.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    pid = ::fork();

    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }
}

PanelProcess::~PanelProcess()
{
    if (isRunning())
    {
        sendSignal (SIGKILL);
        waitForExit (5000);
    }
}

bool PanelProcess::isRunning()
{
    if (pid <= 0 || exitCode.has_value())
        return false;

    int status = 0;
    rusage usage {};

    if (::wait4 (pid, &status, WNOHANG, &usage) == pid)
    {
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        peakResidentKiB = usage.ru_maxrss;
        return false;
    }

    return true;
}

std::optional<int> PanelProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    return exitCode;
}

void PanelProcess::sendSignal (int signal) const
{
    if (pid > 0 && ! exitCode.has_value())
        ::kill (pid, signal);
}

juce::String PanelProcess::getBinaryPath()
{
    return PELVANO_APP_PATH;
}
