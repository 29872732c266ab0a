#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** The real panel binary (or another program), started as a user would start it, with a private
    environment. */
class PanelProcess final
{
public:
    using Environment = std::map<std::string, std::string>;

    enum class ErrorOutput
    {
        shared, ///< the process writes to the test's own stderr
        kept    ///< the process's stderr is kept for readErrorOutput
    };

    PanelProcess (const juce::StringArray& arguments, const Environment& environment, ErrorOutput errorOutput = ErrorOutput::shared);
    PanelProcess (const juce::String& binary, const juce::StringArray& arguments, const Environment& environment, ErrorOutput errorOutput = ErrorOutput::shared);
    ~PanelProcess();

    /** What the process has written to its stderr so far, when it was kept. */
    juce::String readErrorOutput() const;

    /** The lines of the error output that the panel itself wrote ("Pelvano: ..."), without what
        the libraries it runs on print (the debug build's JUCE announces its version there). */
    juce::StringArray readOwnErrorLines() const;

    bool isRunning();

    /** Waits for the process to end by itself; its exit code, or nothing if it did not end. */
    std::optional<int> waitForExit (int timeoutMs);

    void sendSignal (int signal) const;

    pid_t getPid() const noexcept { return pid; }

    /** The most memory the process held at once, known once it has ended. */
    std::optional<long> getPeakResidentKiB() const { return peakResidentKiB; }

    /** Path of the binary under test. */
    static juce::String getBinaryPath();

private:
    int openErrorOutputFile();

    juce::File errorOutputFile;
    pid_t pid = -1;
    std::optional<int> exitCode;
    std::optional<long> peakResidentKiB;

    JUCE_DECLARE_NON_COPYABLE (PanelProcess)
};
