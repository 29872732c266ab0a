// The demo host in a real window on a private X server, its faders dragged with xdotool.

#include "WindowAtoms.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Limits one wait for more bytes, not a whole line: a line that arrives in pieces gets the time
// anew for each piece.
constexpr int lineTimeoutMs = 10000;

// Looks for a file of that name in each PATH folder; whether it may be executed is not checked.
bool isOnPath (const char* program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

/** A child process, ended by its pid when this goes; its standard output can be read by lines. */
class Process final
{
public:
    /** Starts the program; `display` sets DISPLAY for it; `outputFd` >= 0 becomes its stdout. */
    Process (const std::vector<std::string>& arguments, const std::string& display, int outputFd, bool quiet = false)
    {
        // The inherited DISPLAY is left out of the copy below, so the child sees just the one
        // given here and cannot open its window on the desktop the tests run from.
        std::vector<std::string> environment { "DISPLAY=" + display };

        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::string (*variable).rfind ("DISPLAY=", 0) != 0)
                environment.emplace_back (*variable);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2 (&actions, outputFd, STDOUT_FILENO);

        if (quiet)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        // The arrays point into the strings of `arguments` and `environment`, so both must stay
        // unchanged until the spawn call returns.
        auto argv = pointersTo (arguments);
        auto envp = pointersTo (environment);

        // posix_spawnp returns an error number rather than -1, and the pid is unspecified after a
        // failure, hence the reset that the other methods rely on.
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~Process()
    {
        // A child already waited for must not be signalled, as its pid may belong to another
        // process by now.
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    // Tells whether the start succeeded; it does not notice a child that has ended since.
    bool isRunning() const { return pid > 0; }

    /** Waits for the process to end by itself and returns whether it succeeded. */
    bool waitForSuccess()
    {
        // Blocks without a time limit. A child ended by a signal counts as failed, whatever its
        // status holds.
        auto status = 0;
        exited = waitpid (pid, &status, 0) == pid;
        return exited && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

private:
    // Adds the null pointer that ends an argument or environment array. The cast is needed because
    // the spawn call takes non-const pointers, though it does not write through them.
    static std::vector<char*> pointersTo (const std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;

        for (const auto& s : strings)
            pointers.push_back (const_cast<char*> (s.c_str()));

        pointers.push_back (nullptr);
        return pointers;
    }

    pid_t pid = -1;
    bool exited = false;
};

/** The reading end of a pipe, read line by line with a time limit. */
class LineReader final
{
public:
    LineReader() { pipeOk = pipe (ends) == 0; }

    ~LineReader()
    {
        closeWritingEnd();
        if (pipeOk)
            close (ends[0]);
    }

    int writingEnd() const { return pipeOk ? ends[1] : -1; }

    /** Once the child has its copy, so that the pipe reports its end when the child goes. */
    void closeWritingEnd()
    {
        // The exchange makes a second call, such as the destructor's, do nothing instead of
        // closing a descriptor number that may have been reused.
        if (pipeOk && ends[1] >= 0)
            close (std::exchange (ends[1], -1));
    }

    // Serves buffered lines before reading, since one read can bring several: after "Ready\nLeft"
    // it returns "Ready" and keeps "Left" for the next call. Gives nothing on a timeout, an error
    // or the end of the pipe, and an unfinished last line is not returned.
    std::optional<std::string> nextLine()
    {
        for (;;)
        {
            if (const auto newline = buffer.find ('\n'); newline != std::string::npos)
            {
                auto line = buffer.substr (0, newline);
                buffer.erase (0, newline + 1);
                return line;
            }

            pollfd readable { ends[0], POLLIN, 0 };

            if (poll (&readable, 1, lineTimeoutMs) <= 0)
                return std::nullopt;

            char chunk[256];
            const auto got = read (ends[0], chunk, sizeof (chunk));

            if (got <= 0)
                return std::nullopt;

            buffer.append (chunk, (size_t) got);
        }
    }

private:
    int ends[2] { -1, -1 };
    bool pipeOk = false;
    std::string buffer;
};

struct Values
{
    double left, right;
};

// Accepts exactly four words, as in "Left -20 Right -15.5", and gives nothing for other lines, so
// callers can pass it whatever the demo prints.
std::optional<Values> parseValues (const std::string& line)
{
    const auto tokens = juce::StringArray::fromTokens (juce::String (line), false);

    if (tokens.size() != 4 || tokens[0] != "Left" || tokens[2] != "Right")
        return std::nullopt;

    return Values { tokens[1].getDoubleValue(), tokens[3].getDoubleValue() };
}

/** Where a vertical drag of `pixels` (negative: upwards) takes a fader: 250 px sweep the range. */
double valueAfterDrag (double start, int pixels)
{
    // From -20, a drag of -20 pixels gives -20 + 5.08 = -14.92, which the next line rounds to the
    // nearest half step, -15. Upward pixels are negative, hence the minus sign.
    const auto moved = start - 63.5 * pixels / 250.0;
    return juce::jlimit (-63.5, 0.0, -63.5 + 0.5 * std::floor ((moved + 63.5) / 0.5 + 0.5));
}

// Halves are exact in binary, so the comparison needs no tolerance.
bool isHalfDecibelStep (double value)
{
    return std::fmod (value * 2.0, 1.0) == 0.0;
}

class ControlsDemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // tools/setup.sh installs both; a machine without them must not pass for a tested one.
        ASSERT_TRUE (isOnPath ("Xvfb")) << "Xvfb is missing";
        ASSERT_TRUE (isOnPath ("xdotool")) << "xdotool is missing";

        startServer();
        ASSERT_FALSE (display.empty());

        // Before the demo connects, so that its window opens on the bare server.
        atoms = std::make_unique<WindowAtoms> (display.c_str());
        ASSERT_TRUE (atoms->isConnected());

        demo = std::make_unique<Process> (std::vector<std::string> { PELVANO_CONTROLS_DEMO_PATH }, display, demoOutput.writingEnd());
        demoOutput.closeWritingEnd();
        ASSERT_TRUE (demo->isRunning());
        readLayout();
    }

    // The demo and the atoms are clients of the server, so they go first. GoogleTest calls this
    // even when SetUp stopped early, and pointers still null do no harm.
    void TearDown() override
    {
        demo = nullptr;
        atoms = nullptr;
        server = nullptr;
    }

    // With -displayfd the server picks a free display number and writes it to the descriptor once
    // it is ready, so no number is fixed and no delay is guessed. The child inherits the pipe
    // under the same descriptor number. If no line comes, `display` stays empty and SetUp fails on
    // that.
    void startServer()
    {
        LineReader displayNumber;
        server = std::make_unique<Process> (std::vector<std::string> { "Xvfb", "-displayfd", std::to_string (displayNumber.writingEnd()),
                                                                       "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset" },
                                            "", -1, true);
        displayNumber.closeWritingEnd();

        if (const auto number = displayNumber.nextLine())
            display = ":" + *number;
    }

    // Reads up to "Ready". A value line sets `current`; a line of three or more words is split
    // into a name and two coordinates, so "Knob Left 300 120" stores the point (300, 120) under
    // "Knob Left".
    void readLayout()
    {
        while (const auto line = demoOutput.nextLine())
        {
            if (*line == "Ready")
                return;

            if (const auto values = parseValues (*line))
                current = *values;

            const auto tokens = juce::StringArray::fromTokens (juce::String (*line), false);

            if (tokens.size() >= 3)
                places[tokens.joinIntoString (" ", 0, tokens.size() - 2).toStdString()] = { tokens[tokens.size() - 2].getIntValue(), tokens[tokens.size() - 1].getIntValue() };
        }

        FAIL() << "the demo never reported its layout";
    }

    /** Presses on the point, moves it vertically one pixel per event and releases it. */
    void drag (juce::Point<int> from, int pixels)
    {
        // The whole drag is one xdotool run with chained commands. One pixel is 63.5 / 250 = 0.254
        // dB, less than a 0.5 dB step, so a single event cannot skip a step, which
        // expectHalfDecibelSteps depends on.
        std::vector<std::string> arguments { "xdotool", "mousemove", std::to_string (from.x), std::to_string (from.y), "mousedown", "1" };

        for (auto step = 1; step <= std::abs (pixels); ++step)
            for (const auto& word : { std::string ("mousemove"), std::to_string (from.x), std::to_string (from.y + (pixels < 0 ? -step : step)) })
                arguments.push_back (word);

        arguments.insert (arguments.end(), { "mouseup", "1" });
        ASSERT_TRUE (Process (arguments, display, -1).waitForSuccess());
    }

    void click (juce::Point<int> at)
    {
        ASSERT_TRUE (Process ({ "xdotool", "mousemove", std::to_string (at.x), std::to_string (at.y), "click", "1" }, display, -1).waitForSuccess());
    }

    /** Reads value lines until both faders show the expected values; returns every line read. */
    std::vector<Values> valuesUntil (Values expected)
    {
        // If the expected pair never comes, the loop ends when nextLine gives up and the lines so
        // far are returned, so the caller has to check the last one.
        std::vector<Values> seen;

        while (const auto line = demoOutput.nextLine())
        {
            if (const auto values = parseValues (*line))
            {
                seen.push_back (*values);

                if (values->left == expected.left && values->right == expected.right)
                    break;
            }
        }

        return seen;
    }

    void expectHalfDecibelSteps (const std::vector<Values>& seen, Values start)
    {
        auto previous = start;

        for (const auto& values : seen)
        {
            EXPECT_TRUE (isHalfDecibelStep (values.left) && isHalfDecibelStep (values.right)) << values.left << " " << values.right;
            // The larger of the two moves must be exactly one step, which lets linked faders move
            // together; a repeated line, with a move of 0, fails.
            EXPECT_EQ (std::max (std::abs (values.left - previous.left), std::abs (values.right - previous.right)), 0.5);
            previous = values;
        }
    }

    std::unique_ptr<Process> server;
    std::string display;
    std::unique_ptr<WindowAtoms> atoms;
    LineReader demoOutput;
    std::unique_ptr<Process> demo;
    std::map<std::string, juce::Point<int>> places;
    // Holds the last values printed before "Ready", from which the tests work out what a drag
    // should give.
    Values current { 0.0, 0.0 };
};

TEST_F (ControlsDemoTest, DraggingAFaderMovesItInHalfDecibelStepsAndWithLinkOnTheOtherFollowsWithItsOffset)
{
    const auto start = current;
    const Values afterLeftDrag { valueAfterDrag (start.left, -20), start.right };

    drag (places.at ("Knob Left"), -20);
    const auto unlinked = valuesUntil (afterLeftDrag);

    ASSERT_FALSE (unlinked.empty());
    EXPECT_EQ (unlinked.back().left, afterLeftDrag.left);
    EXPECT_EQ (unlinked.back().right, start.right);
    expectHalfDecibelSteps (unlinked, start);

    click (places.at ("Link"));
    // valuesUntil stopped at the final pair, so the very next line has to be the answer to the
    // click; a further value line would fail here.
    ASSERT_EQ (demoOutput.nextLine(), std::optional<std::string> ("Link on"));

    const auto offset = afterLeftDrag.left - afterLeftDrag.right;
    const auto right = valueAfterDrag (afterLeftDrag.right, 30);
    drag (places.at ("Knob Right"), 30);
    // The left value is expected at the full offset without limiting it, so the start values must
    // leave that fader room to follow.
    const auto linked = valuesUntil ({ right + offset, right });

    ASSERT_FALSE (linked.empty());
    EXPECT_EQ (linked.back().right, right);
    expectHalfDecibelSteps (linked, afterLeftDrag);

    for (const auto& values : linked)
        EXPECT_EQ (values.left - values.right, offset);
}
} // namespace
