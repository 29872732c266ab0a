#include "state/SettingsSaver.h"

#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A file its owner may not write, whoever runs the panel (root may write it all the same). */
bool isMarkedReadOnly (const juce::File& file)
{
    struct stat status;
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

void tellOnce (bool& told, const juce::String& line)
{
    if (! told)
        std::cerr << "Pelvano: " << line << std::endl;

    told = true;
}

/** Makes the file's new name in its folder outlast a power cut, as its bytes already do. */
bool syncFolder (const juce::File& folder)
{
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    const auto synced = ::fsync (descriptor) == 0;
    ::close (descriptor);
    return synced;
}
} // namespace

SettingsSaver::SettingsSaver (juce::PropertiesFile& settingsToSave) :
    settings (settingsToSave)
{
    settings.addChangeListener (this);
}

SettingsSaver::~SettingsSaver()
{
    settings.removeChangeListener (this);

    // What cannot be saved now is lost either way; JUCE's save at its end would only put a cut
    // file in place of the previous one.
    if (! saveIfNeeded())
        settings.setNeedsToBeSaved (false);
}

bool SettingsSaver::saveIfNeeded()
{
    stopTimer();

    if (! settings.needsToBeSaved())
        return true;

    const auto file = settings.getFile();

    // The user's choice: the panel runs on, and its changes last until it ends.
    if (isMarkedReadOnly (file))
    {
        tellOnce (toldReadOnly, "the settings file " + file.getFullPathName() + " is read-only: changes are not saved");
        return false;
    }

    if (! writeSettingsFile (settings, file))
    {
        tellOnce (toldFailure, "the settings cannot be saved in " + file.getParentDirectory().getFullPathName() + ": changes last until the panel ends");
        return false;
    }

    settings.setNeedsToBeSaved (false);
    return true;
}

void SettingsSaver::changeListenerCallback (juce::ChangeBroadcaster*)
{
    startTimer (millisecondsBeforeSaving);
}

void SettingsSaver::timerCallback()
{
    saveIfNeeded();
}

bool writeSettingsFile (const juce::PropertySet& settings, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    const auto text = settings.createXml ("PROPERTIES")->toString();
    const juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.writeText (text, false, false, nullptr))
            return false;

        // Flushing a file stream syncs the file to disk.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A write that stops part way reports no error, so the file must be seen to hold every byte.
    return temporary.getFile().getSize() == (juce::int64) text.getNumBytesAsUTF8() && temporary.overwriteTargetFileWithTemporary() && syncFolder (file.getParentDirectory());
}
