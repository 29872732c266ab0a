/*
 * Checks how the audio settings program is picked and how a program is started on its own. The
 * first test supplies its own answer to whether a path is installed, so its result does not depend
 * on the computer. The second starts a real program, waits for the file it creates, and then asks
 * the system whether a child process remains.
 */
#include "platform/AudioSettings.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <sys/wait.h>

namespace
{
TEST (AudioSettings, TheFirstInstalledProgramOfTheFixedListIsChosenAndNoneMeansNothing)
{
    const auto& programs = platform::getAudioSettingsPrograms();
    ASSERT_GE (programs.size(), 2u);

    for (const auto& program : programs)
        EXPECT_TRUE (juce::File::isAbsolutePath (program.path)) << program.path << " is not looked up in PATH";

    // Everything except the first entry counts as installed, so the search has to pass over that
    // one and stop at the second.
    const auto* second = platform::findAudioSettingsProgram ([&] (const char* path)
                                                             { return path != programs[0].path; });
    EXPECT_EQ (second, &programs[1]);

    const auto* any = platform::findAudioSettingsProgram ([] (const char*)
                                                          { return true; });
    EXPECT_EQ (any, &programs[0]);

    EXPECT_EQ (platform::findAudioSettingsProgram ([] (const char*)
                                                   { return false; }),
               nullptr);
}

TEST (AudioSettings, ADetachedProgramGetsExactlyItsArgumentsAndLeavesNoChildBehind)
{
    const auto folder = juce::File::createTempFile ("pelvano-detached");
    folder.createDirectory();
    // A shell would split this name at the space and the semicolon and expand the $( ) part, so
    // the file appears under it only if the argument is passed on as it is.
    const auto marker = folder.getChildFile ("a file; with $(odd) name");

    platform::startDetached ("/usr/bin/touch", { marker.getFullPathName().toRawUTF8() });

    EXPECT_TRUE (pumpUntil ([&]
                            { return marker.existsAsFile(); },
                            10000))
        << "the argument reached the program unchanged, with no shell in between";
    errno = 0;
    // With -1, waitpid asks about any child, running or ended, and fails with ECHILD only when
    // there is none. WNOHANG keeps it from blocking.
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD) << "the panel has no child left to reap";

    // Nothing is checked after this start of a program that does not exist; the caller just has to
    // get past it.
    platform::startDetached ("/nonexistent/program", {});
    folder.deleteRecursively();
}
} // namespace
