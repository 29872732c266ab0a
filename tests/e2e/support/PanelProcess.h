#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** A real binary of ours (the panel unless told otherwise), started as a user would start it,
    with a private environment. */
class PanelProcess final
{
public:
    using Environment = std::map<std::string, std::string>;

    PanelProcess (const juce::StringArray& arguments, const Environment& environment);
    PanelProcess (const juce::String& binary, const juce::StringArray& arguments, const Environment& environment);
    ~PanelProcess();

    bool isRunning();

    /** Waits for the process to end by itself; its exit code, or nothing if it did not end. */
    std::optional<int> waitForExit (int timeoutMs);

    void sendSignal (int signal) const;

    pid_t getPid() const noexcept { return pid; }

    /** Path of the binary under test. */
    static juce::String getBinaryPath();

private:
    pid_t pid = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (PanelProcess)
};
