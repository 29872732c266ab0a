#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temporary one, removed with all it holds when this goes.

    juce::File::deleteRecursively leaves sockets (JUCE takes one for a folder: a socket's mode
    shares the folder bit) and with them the folders above: the instance socket of every panel
    started, or a bus's socket, would stay behind after each run.
*/
class TemporaryFolder final
{
public:
    explicit TemporaryFolder (const juce::String& suffix);
    ~TemporaryFolder();

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;
};
