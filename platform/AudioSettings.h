#pragma once

#include <functional>
#include <vector>

namespace platform
{
/** A program that shows the desktop's audio settings, with the fixed arguments it needs. */
struct AudioSettingsProgram
{
    const char* path;
    std::vector<const char*> arguments;
};

/** The programs tried, in order: the common mixers and the big desktops' sound pages. */
const std::vector<AudioSettingsProgram>& getAudioSettingsPrograms();

/** The first program of the list that is installed; null when there is none. */
const AudioSettingsProgram* findAudioSettingsProgram (const std::function<bool (const char* path)>& isInstalled);

/** Starts a program detached from this process (its own session, reaped by the system), with
    exactly these arguments and no shell. Errors are ignored: the program may simply not start. */
void startDetached (const char* path, const std::vector<const char*>& arguments);

/** Brings up the desktop's audio settings; false, and nothing started, when no known program is
    installed. */
bool openAudioSettings();
} // namespace platform
