// Turns the panel's font file into JUCE's own typeface format: every character the panel may show,
// with its outline, advance and kerning against every other one. Loaded from memory, such a
// typeface needs no font of the system, so showing the first text costs no scan of every font
// file installed.
// Usage: TypefaceGenerator <font file> <output file>

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// Printable ASCII and the printable half of Latin-1; anything else is left to the system's fonts.
const juce::Range<juce::juce_wchar> characterRanges[] { { 0x20, 0x7f }, { 0xa0, 0x100 } };

float advanceOf (juce::Typeface& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    return offsets.size() > 1 ? offsets[1] : 0.0f;
}

juce::Array<juce::juce_wchar> copyGlyphs (juce::Typeface& font, juce::CustomTypeface& copy)
{
    juce::Array<juce::juce_wchar> copied;

    for (const auto& range : characterRanges)
    {
        for (auto c = range.getStart(); c < range.getEnd(); ++c)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

            if (glyphs.size() != 1 || glyphs[0] < 0)
                continue;

            juce::Path outline;
            font.getOutlineForGlyph (glyphs[0], outline);
            copy.addGlyph (c, outline, offsets[1]);
            copied.add (c);
        }
    }

    return copied;
}

// Every ordered pair: CustomTypeface::addGlyphsFromOtherTypeface copies only one order of each.
void copyKerning (juce::Typeface& font, juce::CustomTypeface& copy, const juce::Array<juce::juce_wchar>& characters)
{
    for (auto first : characters)
    {
        const auto firstAdvance = advanceOf (font, juce::String::charToString (first));

        for (auto second : characters)
            copy.addKerningPair (first, second, advanceOf (font, juce::String::charToString (first) + juce::String::charToString (second)) - firstAdvance);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: TypefaceGenerator <font file> <output file>\n";
        return 2;
    }

    // JUCE's font list is one of its runtime's singletons, cleaned up with the runtime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2])));
    juce::MemoryBlock fontData;

    if (! fontFile.loadFileAsData (fontData))
    {
        std::cerr << "TypefaceGenerator: cannot read " << fontFile.getFullPathName() << '\n';
        return 1;
    }

    const auto font = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (font == nullptr || font->getName().isEmpty())
    {
        std::cerr << "TypefaceGenerator: " << fontFile.getFullPathName() << " holds no usable font\n";
        return 1;
    }

    juce::CustomTypeface copy;
    copy.setCharacteristics (font->getName(), font->getStyle(), font->getAscent(), ' ');
    copyKerning (*font, copy, copyGlyphs (*font, copy));

    output.deleteFile();
    juce::FileOutputStream out (output);

    if (! out.openedOk() || ! copy.writeToStream (out))
    {
        std::cerr << "TypefaceGenerator: cannot write " << output.getFullPathName() << '\n';
        return 1;
    }

    return 0;
}
