/*
 * Deletes a folder tree through the non-throwing overload, ignoring errors.
 */
#include "support/RemoveFolder.h"

#include <filesystem>

void removeFolder (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}
