/*
 * Creates a folder under a unique temporary name and removes it recursively on destruction,
 * ignoring deletion errors.
 */
#include "startup/TemporaryFolder.h"

#include <filesystem>

TemporaryFolder::TemporaryFolder (const juce::String& suffix) :
    folder (juce::File::createTempFile (suffix))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}
