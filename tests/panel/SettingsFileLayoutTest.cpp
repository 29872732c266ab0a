/*
 * Runs walkSettingsText() over a table of small texts, well formed and not, and compares its
 * verdict and the names it hands over with the expected ones. Each accepted text also goes to
 * JUCE's XML reader, which has to take it too. Refused texts are not tried there, so the walker
 * may be stricter than JUCE. The callback can run before a fault is met, which is why names are
 * compared for refused texts as well.
 */
#include "state/SettingsFileLayout.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct LayoutCase
{
    const char* name;
    std::string text;
    bool readable;
    const char* valuesSeen; // the name attributes handed over, in order
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The depth includes the root, so each loop runs depth - 1 times: nested (16) is the root with 15
// elements inside each other and is still accepted, while nested (17) is refused.
std::string nested (int depth)
{
    std::string text = "<PROPERTIES>";

    for (int i = 1; i < depth; ++i)
        text += "<a>";

    for (int i = 1; i < depth; ++i)
        text += "</a>";

    return text + "</PROPERTIES>";
}

// A VALUE that has a child, or that stands inside CDATA, is passed over without making the text
// unreadable. The truncated text hands over its name before it is refused, so names count only
// once the verdict is known.
const LayoutCase layoutCases[] = {
    { "as JUCE writes it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"CH12Left\" val=\"-12.5\"/>\n  <VALUE name=\"mute1\" val=\"true\"/>\n</PROPERTIES>\n", true, "CH12Left mute1" },
    { "empty", "<PROPERTIES/>", true, "" },
    { "comments, single quotes and spaces", "<!-- kept by hand -->\n<PROPERTIES >\n<!-- a -->\n<VALUE val = '1' name = 'a' />\n</PROPERTIES >", true, "a" },
    { "a value holding XML, text and CDATA", "<PROPERTIES><VALUE name=\"x\"><CHILD q=\"&lt;\"/></VALUE>some text<![CDATA[<VALUE name=\"no\"/>]]><VALUE name=\"y\" val=\"a &amp; b &#10;\"/></PROPERTIES>", true, "y" },
    { "a quoted value with markup in it", "<PROPERTIES><VALUE name=\"z\" val=\"</PROPERTIES><?x?>\"/></PROPERTIES>", true, "z" },
    { "sixteen levels", nested (16), true, "" },
    { "seventeen levels", nested (17), false, "" },
    { "another root element", "<SETTINGS/>", false, "" },
    { "a second root", "<PROPERTIES/><PROPERTIES/>", false, "" },
    { "text outside the root", "<PROPERTIES/>x", false, "" },
    { "a close that does not match", "<PROPERTIES><a></b></PROPERTIES>", false, "" },
    { "truncated", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/>", false, "a" },
    { "an unterminated comment", "<PROPERTIES/><!-- ", false, "" },
    { "a processing instruction inside", "<PROPERTIES><?x-8\"?>\n\n\\{</PROPERTIES>", false, "" },
    { "a second processing instruction", "<?xml version=\"1.0\"?><?other?><PROPERTIES/>", false, "" },
    { "a declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><PROPERTIES/>", false, "" },
    { "a document type", "<!DOCTYPE x><PROPERTIES/>", false, "" },
    { "an attribute without quotes", "<PROPERTIES><VALUE name=a/></PROPERTIES>", false, "" },
    { "an attribute without a value", "<PROPERTIES><VALUE name/></PROPERTIES>", false, "" },
    { "nothing but white space", " \n", false, "" },
};

class SettingsFileLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (SettingsFileLayout, TellsWhetherJucesReaderCanTakeTheTextAndHandsOverTheValuesDirectlyInTheRoot)
{
    juce::StringArray seen;
    const auto readable = walkSettingsText (GetParam().text, [&] (std::string_view name, std::string_view element)
                                            {
        EXPECT_EQ (element.substr (0, 6), "<VALUE");
        EXPECT_EQ (element.substr (element.size() - 2), "/>");
        // A string_view need not end in a null character, so the name is copied through
        // std::string.
        seen.add (juce::String (std::string (name))); });

    EXPECT_EQ (readable, GetParam().readable);

    if (readable)
    {
        EXPECT_NE (juce::parseXMLIfTagMatches (juce::String (GetParam().text), "PROPERTIES"), nullptr) << "JUCE's reader takes it too";
    }
    EXPECT_EQ (seen.joinIntoString (" "), juce::String (GetParam().valuesSeen));
}

// GoogleTest takes only letters, digits and underscores in these names, so words are joined by
// underscores and commas dropped: "comments, single quotes and spaces" becomes
// comments_single_quotes_and_spaces.
INSTANTIATE_TEST_SUITE_P (Texts, SettingsFileLayout, ::testing::ValuesIn (layoutCases), [] (const auto& info)
                          { return juce::StringArray::fromTokens (info.param.name, false).joinIntoString ("_").removeCharacters (",").toStdString(); });
} // namespace
