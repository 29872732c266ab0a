#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Writes the settings file 3 s after the last change, and once more as it goes if something is
    left unsaved.

    JUCE's own save takes a write that stopped part way (a disk that filled up during it) for a
    whole one and puts the cut file in place of the previous one. Here the new file takes the old
    one's place only once every byte of it is on disk, so a failed save leaves the previous file
    as it was; the next change, or the end, tries again. The settings must be opened with no
    delay before saving, so that JUCE never starts a save of its own.
*/
class SettingsSaver final : private juce::ChangeListener,
                            private juce::Timer
{
public:
    explicit SettingsSaver (juce::PropertiesFile& settingsToSave);
    ~SettingsSaver() override;

    /** Writes the file if anything changed since the last write; false if that write failed. */
    bool saveIfNeeded();

    static constexpr int millisecondsBeforeSaving = 3000;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::PropertiesFile& settings;
    bool toldReadOnly = false, toldFailure = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsSaver)
};

/** Replaces the file with the settings in JUCE's XML properties format, through a temporary file
    beside it that takes its place only once all of it has been written; false when it did not. */
bool writeSettingsFile (const juce::PropertySet& settings, const juce::File& file);
