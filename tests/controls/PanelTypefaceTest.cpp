/*
 * Compares the typeface that loadPanelTypeface gives with the font file it should match, read from
 * disk at run time. Names, ascent, glyph positions and outlines are held against each other within
 * small tolerances. The last test changes the default look and feel, which the whole process
 * shares, and ends with the panel's face installed again.
 */
#include "resources/PanelTypeface.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

namespace
{
juce::Typeface::Ptr loadFontFile()
{
    juce::MemoryBlock data;
    // An EXPECT, because Google Test's ASSERT macros can be used only in functions that return
    // void.
    EXPECT_TRUE (juce::File (PELVANO_PANEL_FONT).loadFileAsData (data));
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

class PanelTypeface : public ::testing::Test
{
protected:
    juce::Typeface::Ptr compiledIn = loadPanelTypeface();
    juce::Typeface::Ptr original = loadFontFile();
};

TEST_F (PanelTypeface, MeasuresThePanelsTextsAsTheFontFileDoesKerningIncluded)
{
    ASSERT_NE (original, nullptr);
    EXPECT_EQ (compiledIn->getName(), original->getName());
    EXPECT_FLOAT_EQ (compiledIn->getAscent(), original->getAscent());

    // Kerned pairs in both orders, and the widest texts the read-outs and menus are fitted to.
    juce::StringArray texts { "AVA", "VAV", "To", "oT", "Ty", "yT", "-63.5 dB", "Sample Rate 176.4 kHz",
                              "44100  Hz", "Always on top", "Factory Defaults", "Sound Settings" };
    // Text beyond ASCII has to go through fromUTF8, as juce::String's plain constructor takes
    // ASCII only.
    texts.add (juce::String::fromUTF8 ("\xc2\xa9 Quor \xc3\x9f\xc3\xbf"));

    for (const auto& text : texts)
    {
        juce::Array<int> compiledGlyphs, originalGlyphs;
        juce::Array<float> compiledOffsets, originalOffsets;
        // The offsets hold one entry more than the glyphs, the end of the text, so the total width
        // is compared along with each kerned position.
        compiledIn->getGlyphPositions (text, compiledGlyphs, compiledOffsets);
        original->getGlyphPositions (text, originalGlyphs, originalOffsets);

        // Stops at different lengths, so that the loop's index is valid in both arrays.
        ASSERT_EQ (compiledOffsets.size(), originalOffsets.size()) << text;

        for (int i = 0; i < compiledOffsets.size(); ++i)
            EXPECT_NEAR (compiledOffsets[i], originalOffsets[i], 1.0e-5f) << text << " at " << i;
    }
}

TEST_F (PanelTypeface, HoldsEveryPrintableLatinOneCharacterWithItsOutline)
{
    // The ends are exclusive: 0x21 to 0x7e and 0xa1 to 0xff. That leaves out both spaces, 0x20 and
    // 0xa0, and the control codes between.
    for (const auto& range : { juce::Range<int> (0x21, 0x7f), juce::Range<int> (0xa1, 0x100) })
    {
        for (auto c = range.getStart(); c < range.getEnd(); ++c)
        {
            // A character the typeface lacks would be drawn from the system's fonts after a scan.
            // Both faces number their glyphs by character.
            juce::Path compiledOutline, originalOutline;
            compiledIn->getOutlineForGlyph (c, compiledOutline);
            original->getOutlineForGlyph (c, originalOutline);

            const auto bounds = compiledOutline.getBounds(), expected = originalOutline.getBounds();
            // Fails only if the file has an outline and the compiled face has none; a character
            // that is blank in both passes.
            EXPECT_FALSE (bounds.isEmpty() && ! expected.isEmpty()) << "character " << c;
            EXPECT_NEAR (bounds.getX(), expected.getX(), 1.0e-5f) << "character " << c;
            EXPECT_NEAR (bounds.getBottom(), expected.getBottom(), 1.0e-5f) << "character " << c;
            EXPECT_NEAR (bounds.getWidth(), expected.getWidth(), 1.0e-5f) << "character " << c;
        }
    }
}

TEST_F (PanelTypeface, IsTheFaceOfEveryDefaultFontOnceInstalled)
{
    // The test runtime has installed it already: start from the system's face again.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (nullptr);
    const auto before = juce::Font (13.0f).getTypefacePtr();
    ASSERT_NE (before, nullptr);
    // typeid gives the dynamic type only for an object, so the face is bound to a reference;
    // asking the pointer would name the pointer's class.
    const juce::Typeface& systemFace = *before;
    EXPECT_NE (typeid (systemFace), typeid (juce::CustomTypeface)) << "the system's face comes from its font files";

    usePanelTypeface();
    // A new Font, since one that has already looked up its typeface may hold on to it.
    const auto face = juce::Font (13.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    const juce::Typeface& panelFace = *face;
    EXPECT_EQ (typeid (panelFace), typeid (juce::CustomTypeface)) << "a face loaded from the system's font files";
    EXPECT_EQ (face->getName(), compiledIn->getName());
}
} // namespace
