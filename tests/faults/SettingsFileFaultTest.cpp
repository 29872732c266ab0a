#include "panel/PanelTest.h"
#include "state/PanelSettings.h"

#include <map>
#include <sys/stat.h>

namespace
{
/** How a damaged or blocked settings file is laid out before the panel starts. */
using Damage = std::function<void (const ScopedSettingsFolder&)>;

/** A read-out as the panel shows it. */
juce::String decibelsText (double decibels)
{
    return juce::String (decibels, 1) + " dB";
}

juce::String validText()
{
    juce::StringPairArray values;
    values.set ("CH12Left", "-12.5");
    values.set ("mute1", "true");
    values.set ("link12", "false");
    return makeSettingsText (values);
}

void writeBytes (const ScopedSettingsFolder& folder, const void* data, size_t size)
{
    folder.writeSettingsFile (juce::MemoryBlock (data, size));
}

juce::MemoryBlock randomBytes (size_t size)
{
    juce::Random random (9);
    juce::MemoryBlock bytes (size);

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) random.nextInt (256);

    return bytes;
}

/** A valid file whose one unknown key carries a value of about 50 MB. */
juce::String hugeText()
{
    juce::String text (validText().upToLastOccurrenceOf ("</PROPERTIES>", false, false));
    text << "<VALUE name=\"padding\" val=\"" << juce::String::repeatedString ("0123456789", 5 * 1024 * 1024) << "\"/>\n</PROPERTIES>\n";
    return text;
}

/** A valid file followed by 300,000 keys the panel does not know: about 21 MB. */
juce::MemoryBlock manyUnknownKeysText()
{
    std::string text (validText().upToLastOccurrenceOf ("</PROPERTIES>", false, false).toStdString());
    text.reserve (22 * 1024 * 1024);

    for (int i = 0; i < 300000; ++i)
        text += "<VALUE name=\"unknown" + std::to_string (i) + "\" val=\"0123456789012345678901234567890123456789\"/>\n";

    text += "</PROPERTIES>\n";
    return juce::MemoryBlock (text.data(), text.size());
}

/** Elements inside each other, far deeper than any stack takes one level of the reader each. */
juce::String deeplyNestedText()
{
    return "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>";
}

juce::String repeatedKeyText()
{
    return "<PROPERTIES><VALUE name=\"CH12Left\" val=\"-12.5\"/><VALUE name=\"CH12Left\" val=\"-12.5\"/>"
           "<VALUE name=\"mute1\" val=\"true\"/><VALUE name=\"mute1\" val=\"true\"/><VALUE name=\"link12\" val=\"false\"/></PROPERTIES>";
}

juce::String oddNumbersText()
{
    juce::StringPairArray values;
    const char* const odd[] = { "nan", "inf", "1e308", "-0", "-inf", "-1e308", "NaN", "0x10" };
    const char* const keys[] = { "CH12Left", "CH12Right", "CH34Left", "CH34Right", "CH56Left", "CH56Right", "CH78Left", "CH78Right" };

    for (size_t i = 0; i < std::size (keys); ++i)
        values.set (keys[i], odd[i]);

    values.set ("mute1", "nan");
    values.set ("link12", "-0");
    return makeSettingsText (values);
}

/** The file's place is taken by a folder that cannot be removed, so it can be neither read nor
    replaced, whoever runs the test (root reads a file of mode 000). */
void blockWithFolder (const ScopedSettingsFolder& folder)
{
    folder.getSettingsFile().getChildFile ("occupied").create();
}

/** The settings folder's place is taken by a plain file. */
void blockFolderWithFile (const ScopedSettingsFolder& folder)
{
    folder.getSettingsFile().getParentDirectory().replaceWithText ("not a folder");
}

/** A file that hangs JUCE's reader, whose set-aside name is taken by a folder that cannot be
    removed, so that it stays where it is, as in a read-only folder (which root writes through). */
void damageAndBlockTheSetAside (const ScopedSettingsFolder& folder)
{
    folder.writeSettingsFile ("<?s?>\n\n<PROPERTIES><?x-8\"?>\n\n\\{");
    folder.getSettingsFile().getSiblingFile ("Pelvano.settings.damaged").getChildFile ("occupied").create();
}

void makeFolderReadOnly (const ScopedSettingsFolder& folder)
{
    folder.writeSettingsFile (validText());
    ::chmod (folder.getSettingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0555);
}

struct SettingsCase
{
    const char* name;
    Damage damage;
    bool keepsValidKeys; // the valid keys of validText() are restored
    bool saveWorks;      // a later save lands in the file
};

const SettingsCase settingsCases[] = {
    { "missing folder", [] (const ScopedSettingsFolder&) {}, false, true },
    { "empty file", [] (const ScopedSettingsFolder& f)
      { writeBytes (f, "", 0); },
      false, true },
    { "truncated XML", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (validText().substring (0, validText().length() / 2)); },
      false, true },
    { "binary garbage", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (randomBytes (4096)); },
      false, true },
    { "50 MB file", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (hugeText()); },
      true, true },
    { "300,000 unknown keys", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (manyUnknownKeysText()); },
      true, true },
    { "elements nested 100,000 deep", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (deeplyNestedText()); },
      false, true },
    { "NaN, inf, 1e308 and -0 values", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (oddNumbersText()); },
      false, true },
    { "repeated keys", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile (repeatedKeyText()); },
      true, true },
    // Found by the settings fuzzer: JUCE's XML reader read past the end of the first file and
    // never returned from the second.
    { "a byte that is not UTF-8 at the end", [] (const ScopedSettingsFolder& f)
      { writeBytes (f, "<PROPERTIES>\xff", 13); },
      false, true },
    { "processing instruction inside an element", [] (const ScopedSettingsFolder& f)
      { f.writeSettingsFile ("<?s?>\n\n<PROPERTIES><?x-8\"?>\n\n\\{"); },
      false, true },
    { "damaged file that cannot be set aside", damageAndBlockTheSetAside, false, false },
    { "unreadable file", blockWithFolder, false, false },
    { "folder taken by a file", blockFolderWithFile, false, false },
    // Root writes through a read-only folder; anybody else keeps the old file.
    { "read-only folder", makeFolderReadOnly, true, ::geteuid() == 0 },
};

void PrintTo (const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedSettingsFile : public PanelTest,
                            public ::testing::WithParamInterface<SettingsCase>
{
protected:
    ~DamagedSettingsFile() override
    {
        // The folder must be writable again for the fixture to remove it.
        ::chmod (folder.getSettingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    }

    void expectRestored (bool validKeys)
    {
        EXPECT_EQ (panel->ch12->leftSlider.getValue(), validKeys ? -12.5 : 0.0);
        EXPECT_EQ (panel->mute1->getToggleState(), validKeys);
        EXPECT_EQ (findButton ("link12").getToggleState(), ! validKeys);

        for (int i = 0; i < 8; ++i)
        {
            const auto fader = i % 2 == 0 ? &panel->sliderGroups[i / 2]->leftSlider : &panel->sliderGroups[i / 2]->rightSlider;
            EXPECT_TRUE (fader->getValue() >= -63.5 && fader->getValue() <= 0.0) << "channel " << i + 1;
            EXPECT_EQ (panel->dbLabels[i]->getText(), decibelsText (fader->getValue())) << "channel " << i + 1;

            // A channel muted at arrival is never written.
            if (! panel->muteButtons[i]->getToggleState())
            {
                EXPECT_EQ (deviceVolume (i + 1), (float) fader->getValue()) << "channel " << i + 1;
            }
        }
    }

    std::unique_ptr<juce::XmlElement> readFile() const
    {
        return juce::parseXMLIfTagMatches (folder.getSettingsFile(), "PROPERTIES");
    }
};

TEST_P (DamagedSettingsFile, StartsWithTheDefaultsOrTheValidKeysAndALaterSaveWorksWhereItCan)
{
    GetParam().damage (folder);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    startPanel();
    RecordProperty ("startMs", juce::String (juce::Time::getMillisecondCounterHiRes() - started, 1).toStdString());

    ASSERT_TRUE (panel->mute1->isVisible());
    expectRestored (GetParam().keepsValidKeys);

    moveFader (panel->ch34->leftSlider, -20.0);
    panel->saveVolumeSlidersUI();
    const auto saved = panel->settingsSaver->saveIfNeeded();
    EXPECT_EQ (saved, GetParam().saveWorks);

    if (GetParam().saveWorks)
    {
        const auto file = readFile();
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getChildByAttribute ("name", "CH34Left")->getDoubleAttribute ("val"), -20.0);
    }

    // The panel goes on with what it holds, whether or not the file took it.
    EXPECT_EQ (panel->ch34->leftSlider.getValue(), -20.0);
    EXPECT_EQ (deviceVolume (3), -20.0f);
}

std::string testNameOf (const char* description)
{
    auto name = juce::String (description).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return juce::StringArray::fromTokens (name, " ", {}).joinIntoString ("_").toStdString();
}

INSTANTIATE_TEST_SUITE_P (Faults, DamagedSettingsFile, ::testing::ValuesIn (settingsCases), [] (const auto& info)
                          { return testNameOf (info.param.name); });

/** A readable file far larger than any the panel writes. */
struct OversizedCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    const char* keysKept; // in sorted order
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** A fader and a window position of 80 KB, which no window state is. */
juce::MemoryBlock longWindowPositionText()
{
    juce::StringPairArray values;
    values.set ("CH12Left", "-12.5");
    values.set ("WindowPosition", juce::String::repeatedString ("120 ", 20000));
    return bytesOf (makeSettingsText (values));
}

const OversizedCase oversizedCases[] = {
    { "300,000 unknown keys", manyUnknownKeysText, "CH12Left link12 mute1" },
    { "one unknown value of 50 MB", []
      { return bytesOf (hugeText()); },
      "CH12Left link12 mute1" },
    { "a value of its own far longer than it writes", longWindowPositionText, "CH12Left" },
};

void PrintTo (const OversizedCase& c, std::ostream* os)
{
    *os << c.name;
}

class OversizedSettingsFile : public PanelTest,
                              public ::testing::WithParamInterface<OversizedCase>
{
};

TEST_P (OversizedSettingsFile, IsSetAsideWholeAndAFileOfOnlyThePanelsOwnKeysTakesItsPlace)
{
    const auto original = GetParam().make();
    folder.writeSettingsFile (original);

    startPanel();
    ASSERT_TRUE (panel->mute1->isVisible());
    EXPECT_EQ (panel->ch12->leftSlider.getValue(), -12.5);

    juce::MemoryBlock setAside;
    EXPECT_TRUE (folder.getSettingsFile().getSiblingFile ("Pelvano.settings.damaged").loadFileAsData (setAside));
    EXPECT_TRUE (setAside == original) << "set aside as it was, " << setAside.getSize() << " bytes";

    const auto file = juce::parseXMLIfTagMatches (folder.getSettingsFile(), "PROPERTIES");
    ASSERT_NE (file, nullptr);
    juce::StringArray keys;

    for (auto* value : file->getChildWithTagNameIterator ("VALUE"))
        keys.add (value->getStringAttribute ("name"));

    keys.sort (false);
    EXPECT_EQ (keys.joinIntoString (" "), GetParam().keysKept);
}

INSTANTIATE_TEST_SUITE_P (Faults, OversizedSettingsFile, ::testing::ValuesIn (oversizedCases), [] (const auto& info)
                          { return testNameOf (info.param.name); });
/** The keys and values of a settings file. */
std::map<juce::String, juce::String> readStoredValues (const juce::File& file)
{
    std::map<juce::String, juce::String> values;

    if (const auto xml = juce::parseXMLIfTagMatches (file, "PROPERTIES"))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");

    return values;
}

class OwnSettingsFile : public PanelTest
{
};

TEST_F (OwnSettingsFile, KeepsEveryKeyThePanelStoresWhenItIsCutDown)
{
    startPanel();
    moveFader (panel->ch34->leftSlider, -20.0);
    click (*panel->mute5);
    click (findButton ("linkMaster"));
    auto* settings = panel->appProperties.getUserSettings();
    settings->setValue ("WindowPosition", "120 90 748 608"); // as the window stores it
    panel->saveVolumeSlidersUI();
    ASSERT_TRUE (settings->saveIfNeeded());

    const auto written = readStoredValues (folder.getSettingsFile());
    ASSERT_EQ (written.size(), 24u) << "window position, eight faders, ten mutes, five links";

    // The same file with keys of another program's after the panel's, past the size it is kept whole at.
    auto text = folder.getSettingsFile().loadFileAsString().upToLastOccurrenceOf ("</PROPERTIES>", false, false).toStdString();

    for (int i = 0; i < 2000; ++i)
        text += "  <VALUE name=\"other" + std::to_string (i) + "\" val=\"0123456789012345678901234567890123456789\"/>\n";

    text += "</PROPERTIES>\n";
    folder.writeSettingsFile (juce::MemoryBlock (text.data(), text.size()));
    ASSERT_TRUE (setAsideDamagedSettingsFile (createSettingsOptions()));

    EXPECT_TRUE (folder.getSettingsFile().getSiblingFile ("Pelvano.settings.damaged").existsAsFile());
    EXPECT_EQ (readStoredValues (folder.getSettingsFile()), written);
}
} // namespace
