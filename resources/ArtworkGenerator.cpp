// Draws the panel, knob and About artwork with its text in the two typefaces given (JUCE's typeface
// format, as the panel embeds them: regular, then bold) and writes it as PNG files into the folder
// given last; with --icons first, it draws the application's icon at each size given after the
// folder instead. The build runs it and embeds or installs the files; it must write the same
// bytes on every run, so nothing in the drawing depends on time, randomness or the environment.

#include "AboutArtwork.h"
#include "ArtworkKit.h"
#include "IconArtwork.h"
#include "ImageRescale.h"
#include "KnobArtwork.h"
#include "PanelArtwork.h"
#include "UnfilteredPng.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    return writeUnfilteredPng (image, out);
}

bool writePng (const juce::File& folder, int index, const juce::Image& image)
{
    return writePng (folder.getChildFile ("temp_binary_data_" + juce::String (index) + ".png"), image);
}

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? new juce::CustomTypeface (in) : nullptr;
}

bool writeArtwork (const juce::File& folder, const juce::File& regularFace, const juce::File& boldFace)
{
    const ArtworkKit::ScopedTypefaces typefaces (loadTypeface (regularFace), loadTypeface (boldFace));

    if (typefaces.regular == nullptr || typefaces.bold == nullptr)
        return false;

    const auto unlitPanel = PanelArtwork::drawUnlit();
    const auto litPanel = PanelArtwork::drawLit (unlitPanel);
    const auto half = [] (const juce::Image& panel)
    { return rescaleCleanly (panel, PanelArtwork::halfWidth, PanelArtwork::halfHeight); };

    return writePng (folder, 2, unlitPanel) && writePng (folder, 3, litPanel) && writePng (folder, 10, half (unlitPanel)) && writePng (folder, 11, half (litPanel)) && writePng (folder, 12, litPanel.getClippedImage (PanelArtwork::firstMeterStrip)) && writePng (folder, 13, unlitPanel.getClippedImage (PanelArtwork::firstMeterStrip)) && writePng (folder, 4, AboutArtwork::drawCloseButton (juce::Image::RGB, false)) && writePng (folder, 5, AboutArtwork::drawCloseButton (juce::Image::ARGB, true)) && writePng (folder, 6, AboutArtwork::drawBackground()) && writePng (folder, 8, KnobArtwork::drawHighlighted()) && writePng (folder, 9, KnobArtwork::drawNormal());
}

// One file per size, named after it: icon_16.png and so on.
bool writeIcons (const juce::File& folder, const juce::StringArray& sizes)
{
    for (const auto& size : sizes)
        if (! size.containsOnly ("0123456789") || size.getIntValue() <= 0 || ! writePng (folder.getChildFile ("icon_" + size + ".png"), IconArtwork::draw (size.getIntValue())))
            return false;

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto icons = argc >= 4 && juce::String (argv[1]) == "--icons";

    if (argc != 4 && ! icons)
    {
        std::cerr << "usage: ArtworkGenerator <regular typeface> <bold typeface> <output folder> | ArtworkGenerator --icons <output folder> <size>...\n";
        return 2;
    }

    // Fonts and the image cache live in JUCE's GUI runtime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto argument = [&] (int index)
    { return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[index])); };
    const auto folder = argument (icons ? 2 : 3);
    const auto write = [&]
    { return icons ? writeIcons (folder, juce::StringArray (argv + 3, argc - 3)) : writeArtwork (folder, argument (1), argument (2)); };

    if (! folder.createDirectory() || ! write())
    {
        std::cerr << "ArtworkGenerator: cannot write the artwork into " << folder.getFullPathName() << '\n';
        return 1;
    }

    return 0;
}
