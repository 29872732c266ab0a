/*
 * Swaps descriptor 2 for a temporary file, so that stdio output and direct writes alike land where
 * a test can read them, and puts the saved descriptor back at the end.
 */
#include "StderrCapture.h"

#include "WindowProbe.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StderrCapture::StderrCapture() :
    file (juce::File::createTempFile ("stderr"))
{
    // Flushed before the swap, so that text buffered earlier still goes to the old stderr.
    std::fflush (stderr);
    savedStderr = ::dup (STDERR_FILENO);
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2 (fd, STDERR_FILENO);
    ::close (fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush (stderr);
    ::dup2 (savedStderr, STDERR_FILENO);
    ::close (savedStderr);
    file.deleteFile();
}

juce::String StderrCapture::getText() const
{
    std::fflush (stderr);
    return file.loadFileAsString();
}

int StderrCapture::countLines() const
{
    const auto text = getText().trimEnd();
    // Trailing line ends are gone by now, so "a\nb\n" counts as 2.
    return text.isEmpty() ? 0 : juce::StringArray::fromLines (text).size();
}

bool StderrCapture::waitFor (const juce::String& expected, int timeoutMs) const
{
    return WindowProbe::waitFor ([&]
                                 { return getText().contains (expected); },
                                 timeoutMs);
}
