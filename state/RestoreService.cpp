#include "state/RestoreService.h"

#include "platform/AudioSettings.h"
#include "state/PanelSettings.h"

namespace restoreservice
{
namespace
{
const juce::String masked ("/dev/null");

bool isMaskLink (const juce::File& file)
{
    return file.isSymbolicLink() && file.getNativeLinkedTarget() == masked;
}
} // namespace

juce::File getMaskFile()
{
    return getUserConfigFolder().getChildFile ("systemd").getChildFile ("user").getChildFile ("pelvano-restore.service");
}

bool isMasked()
{
    return isMaskLink (getMaskFile());
}

bool setMasked (bool mask)
{
    const auto file = getMaskFile();

    if (isMaskLink (file) == mask)
        return true;

    // Anything else under that name is the user's own unit, never replaced.
    if (mask && (file.exists() || file.isSymbolicLink()))
        return false;

    const auto changed = mask ? file.getParentDirectory().createDirectory() && juce::File (masked).createSymbolicLink (file, false)
                              : file.deleteFile();

    // The manager reads a mask when it loads the unit again; without a manager there is none to tell.
    if (changed)
        platform::startDetached ("/usr/bin/systemctl", { "--user", "daemon-reload" });

    return changed && isMaskLink (file) == mask;
}
} // namespace restoreservice
