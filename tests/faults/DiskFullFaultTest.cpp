#include "panel/PanelTest.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace
{
/** A small file system of its own (tmpfs, which takes root to mount) over a folder, for one test,
    that can be filled up and given room again. */
class ScopedSmallFileSystem final
{
public:
    ScopedSmallFileSystem (const juce::File& folder, int kibibytes) :
        mountPoint (folder)
    {
        mountPoint.createDirectory();
        const auto options = "size=" + juce::String (kibibytes) + "k,mode=0755";

        if (::mount ("pelvano-test", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.toRawUTF8()) == 0)
            mounted = true;
        else
            error = std::strerror (errno);
    }

    ~ScopedSmallFileSystem()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const { return mounted; }
    juce::String getError() const { return error; }

    juce::int64 getFreeBytes() const
    {
        struct statvfs status
        {
        };
        return ::statvfs (mountPoint.getFullPathName().toRawUTF8(), &status) == 0 ? (juce::int64) status.f_bavail * (juce::int64) status.f_frsize : -1;
    }

    /** Takes all the room but this many bytes (in whole blocks) with a file of its own. */
    bool fillLeaving (juce::int64 bytesLeft)
    {
        const auto toTake = getFreeBytes() - bytesLeft;

        if (toTake > 0)
        {
            juce::FileOutputStream out (filler);
            const juce::MemoryBlock block ((size_t) toTake, true);
            out.write (block.getData(), block.getSize());
        }

        return getFreeBytes() == bytesLeft;
    }

    void makeRoom() const { filler.deleteFile(); }

private:
    juce::File mountPoint;
    juce::File filler = mountPoint.getChildFile ("filler");
    bool mounted = false;
    juce::String error;
};

struct DiskFullCase
{
    const char* name;
    int extraKeys;  // unknown keys the previous file carries along, to make it larger
    int blocksLeft; // room left when the save comes
};

const DiskFullCase diskFullCases[] = {
    { "no room at all", 0, 0 },
    // The write then stops part way through the file instead of failing outright.
    { "room for part of the file", 80, 1 },
};

void PrintTo (const DiskFullCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskFullDuringTheSave : public PanelTest,
                              public ::testing::WithParamInterface<DiskFullCase>
{
protected:
    /** A fault's step may take longer than the fixture's usual one: this wait is the one used here. */
    static constexpr int livenessTimeoutMs = 20000;
    static constexpr int blockSize = 4096;

    ScopedSmallFileSystem fileSystem { folder.getSettingsFile().getParentDirectory(), 64 };

    juce::StringPairArray previousState() const
    {
        juce::StringPairArray values;
        values.set ("CH12Left", "-12.5");
        values.set ("mute1", "true");

        for (int i = 0; i < GetParam().extraKeys; ++i)
            values.set ("keptFromAnotherVersion" + juce::String (i), juce::String::repeatedString ("x", 80));

        return values;
    }

    std::unique_ptr<juce::XmlElement> readFile() const
    {
        return juce::parseXMLIfTagMatches (folder.getSettingsFile(), "PROPERTIES");
    }

    juce::String storedInFile (const juce::String& key) const
    {
        const auto file = readFile();
        const auto* value = file != nullptr ? file->getChildByAttribute ("name", key) : nullptr;
        return value != nullptr ? value->getStringAttribute ("val") : juce::String ("<missing>");
    }

    juce::String filesInTheFolder() const
    {
        juce::StringArray names;

        for (const auto& file : folder.getSettingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());

        names.sort (false);
        return names.joinIntoString (" ");
    }
};

TEST_P (DiskFullDuringTheSave, LeavesThePreviousFileWholeAndThePanelRunningAndALaterSaveWorksOnceThereIsRoom)
{
    ASSERT_TRUE (fileSystem.isMounted()) << "no small file system of its own could be mounted (it takes root): " << fileSystem.getError();
    storeSettings (previousState());
    const auto previousBytes = folder.getSettingsFile().loadFileAsString();
    ASSERT_GT (previousBytes.getNumBytesAsUTF8(), (size_t) (GetParam().blocksLeft * blockSize)) << "the file does not fit in the room left";

    startPanel();
    ASSERT_EQ (panel->ch12->leftSlider.getValue(), -12.5);
    ASSERT_TRUE (fileSystem.fillLeaving (GetParam().blocksLeft * blockSize));

    click (*panel->mute7); // and the linked mute8
    moveFader (panel->ch34->leftSlider, -20.0);
    panel->saveVolumeSlidersUI();
    EXPECT_FALSE (panel->settingsSaver->saveIfNeeded()) << "the save reports that it failed";

    EXPECT_EQ (folder.getSettingsFile().loadFileAsString(), previousBytes) << "the previous file is whole";
    EXPECT_EQ (filesInTheFolder(), "Pelvano.settings filler") << "no half-written file is left behind";

    // The panel goes on with what it holds.
    moveFader (panel->ch56->rightSlider, -30.0);
    EXPECT_EQ (deviceVolume (6), -30.0f);
    EXPECT_EQ (deviceVolume (3), -20.0f);
    EXPECT_TRUE (panel->mute8->getToggleState());
    EXPECT_EQ (deviceVolume (8), -63.5f);

    // Once there is room, the next change's save writes everything held, the failed save's too.
    fileSystem.makeRoom();
    click (*panel->mute3);
    EXPECT_TRUE (pumpUntil ([this]
                            { return storedInFile ("mute3") == "true"; },
                            livenessTimeoutMs))
        << "the panel saved on its own";
    EXPECT_EQ (storedInFile ("mute7"), "true");
    EXPECT_EQ (storedInFile ("CH34Left").getDoubleValue(), -20.0);
    EXPECT_EQ (storedInFile ("CH12Left").getDoubleValue(), -12.5);
    EXPECT_EQ (storedInFile ("keptFromAnotherVersion0"), GetParam().extraKeys > 0 ? juce::String::repeatedString ("x", 80) : "<missing>");
}

TEST_P (DiskFullDuringTheSave, AtTheEndLeavesThePreviousFileWhole)
{
    ASSERT_TRUE (fileSystem.isMounted()) << "no small file system of its own could be mounted (it takes root): " << fileSystem.getError();
    storeSettings (previousState());
    const auto previousBytes = folder.getSettingsFile().loadFileAsString();

    startPanel();
    ASSERT_TRUE (fileSystem.fillLeaving (GetParam().blocksLeft * blockSize));
    click (*panel->mute7);

    // As the application ends: the state is stored, then the panel and its settings go.
    panel->saveVolumeSlidersUI();
    panel = nullptr;

    EXPECT_EQ (folder.getSettingsFile().loadFileAsString(), previousBytes) << "the previous file is whole";
    EXPECT_EQ (filesInTheFolder(), "Pelvano.settings filler") << "no half-written file is left behind";
}

INSTANTIATE_TEST_SUITE_P (Faults, DiskFullDuringTheSave, ::testing::ValuesIn (diskFullCases), [] (const auto& info)
                          { return juce::StringArray::fromTokens (info.param.name, " ", {}).joinIntoString ("_").toStdString(); });
} // namespace
