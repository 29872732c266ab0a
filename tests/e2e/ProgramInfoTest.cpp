/*
 * Runs the panel and the simulator program with a help or version argument and checks their output
 * and exit code. Each row of the table at the end is one case, run as a child process without
 * DISPLAY and with a socket path of its own. The output is read to its end before the exit code is
 * asked for.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
/** A program asked for its usage or its version, with neither a display nor a simulator. */
struct InfoRequest
{
    const char* name;
    const char* program;
    const char* argument;
    // The version rows include the line break, so extra text after the version number fails.
    const char* expectedStart;
    std::vector<const char*> expectedWords;
};

void PrintTo (const InfoRequest& request, std::ostream* os)
{
    *os << request.name;
}

class ProgramInfo : public ::testing::TestWithParam<InfoRequest>
{
};

TEST_P (ProgramInfo, IsPrintedOnStdoutAndEndsWithZeroWithoutADisplay)
{
    const auto& request = GetParam();
    // This only picks an unused name; no file is made there.
    const auto socket = juce::File::createTempFile ("no-simulator.sock").getFullPathName();

    juce::ChildProcess process;
    // Going through env changes the child's environment alone. Only stdout is captured, so text
    // sent to stderr does not count.
    ASSERT_TRUE (process.start ({ "env", "-u", "DISPLAY", "PELVANO_HW_SOCKET=" + socket, request.program, request.argument },
                                juce::ChildProcess::wantStdOut));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (20000)) << "it runs on";

    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.startsWith (request.expectedStart)) << output;
    EXPECT_TRUE (output.endsWith ("\n")) << output;

    for (const auto* word : request.expectedWords)
        EXPECT_TRUE (output.contains (word)) << word << " is missing from:\n"
                                             << output;
}

INSTANTIATE_TEST_SUITE_P (
    BothPrograms, ProgramInfo,
    ::testing::Values (InfoRequest { "panel_help", PELVANO_APP_PATH, "--help", "usage: pelvano ", { "/defaults", "--help", "--version", "PELVANO_MACHINE" } },
                       InfoRequest { "panel_version", PELVANO_APP_PATH, "--version", "pelvano " PELVANO_VERSION "\n", { "GPL" } },
                       InfoRequest { "hw_help", PELVANO_HW_PATH, "--help", "usage: pelvano-hw ", { "serve", "--help", "--version" } },
                       InfoRequest { "hw_version", PELVANO_HW_PATH, "--version", "pelvano-hw " PELVANO_VERSION "\n", { "GPL" } }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
