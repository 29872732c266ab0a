#pragma once

#include <juce_core/juce_core.h>

/** Sends this process's stderr to a file for as long as it lives, and reads what arrived. */
class StderrCapture final
{
public:
    StderrCapture();
    ~StderrCapture();

    juce::String getText() const;
    int countLines() const;

    /** Waits until the text holds this; false after the time. */
    bool waitFor (const juce::String& expected, int timeoutMs) const;

private:
    juce::File file;
    int savedStderr = -1;
};
