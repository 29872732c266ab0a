#pragma once

#include <juce_core/juce_core.h>

/** Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a fresh temporary folder for one test, so the
    settings file and the instance channel never touch the user's own.
*/
class ScopedSettingsFolder final
{
public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();

    juce::File getConfigHome() const { return root.getChildFile ("config"); }
    juce::File getRuntimeDir() const { return root.getChildFile ("runtime"); }
    juce::File getSettingsFile() const;

    /** Replaces the settings file with these bytes. */
    void writeSettingsFile (const juce::MemoryBlock& content) const;
    void writeSettingsFile (const juce::String& text) const;

private:
    juce::File root;
    juce::String previousConfigHome, previousRuntimeDir;
};

/** A settings file in the panel's format holding exactly these keys and values. */
juce::String makeSettingsText (const juce::StringPairArray& values);
