/*
 * Picks the first installed program from a fixed list and launches it as an independent process.
 * openAudioSettings() joins the two steps, search and start. startDetached() forks twice, and the
 * grandchild enters a new session, points its standard streams at /dev/null and replaces itself
 * with the program.
 */
#include "platform/AudioSettings.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
namespace
{
bool isExecutableFile (const char* path)
{
    return ::access (path, X_OK) == 0;
}

[[noreturn]] void execInNewSession (const char* path, const std::vector<const char*>& arguments)
{
    ::setsid();

    // The settings program must not write into the panel's terminal or read from it.
    if (const auto devNull = ::open ("/dev/null", O_RDWR); devNull >= 0)
        for (const auto fd : { 0, 1, 2 })
            ::dup2 (devNull, fd);

    std::vector<char*> argv { const_cast<char*> (path) };

    for (const auto* argument : arguments)
        argv.push_back (const_cast<char*> (argument));

    // execv() gets no count and finds the end of the arguments by this null pointer; the path
    // itself stands first, as argv[0].
    argv.push_back (nullptr);
    ::execv (path, argv.data());
    ::_exit (127);
}
} // namespace

const std::vector<AudioSettingsProgram>& getAudioSettingsPrograms()
{
    static const std::vector<AudioSettingsProgram> programs {
        { "/usr/bin/pavucontrol", {} },
        { "/usr/bin/pavucontrol-qt", {} },
        { "/usr/bin/gnome-control-center", { "sound" } },
        { "/usr/bin/systemsettings", { "kcm_pulseaudio" } },
        { "/usr/bin/qasmixer", {} },
    };

    return programs;
}

// The result points into the static list, so it stays valid and is not the caller's to free.
const AudioSettingsProgram* findAudioSettingsProgram (const std::function<bool (const char* path)>& isInstalled)
{
    for (const auto& program : getAudioSettingsPrograms())
        if (isInstalled (program.path))
            return &program;

    return nullptr;
}

void startDetached (const char* path, const std::vector<const char*>& arguments)
{
    // The intermediate child exits at once, so the program is adopted by the system and never
    // becomes a zombie of ours.
    const auto child = ::fork();

    if (child == 0)
    {
        if (::fork() == 0)
            execInNewSession (path, arguments);

        ::_exit (0);
    }

    // This wait ends when the intermediate child exits, not when the program does; a failed fork
    // gives -1 and skips it.
    if (child > 0)
        ::waitpid (child, nullptr, 0);
}

bool openAudioSettings()
{
    const auto* program = findAudioSettingsProgram (isExecutableFile);

    if (program != nullptr)
        startDetached (program->path, program->arguments);

    return program != nullptr;
}
} // namespace platform
