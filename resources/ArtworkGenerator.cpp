// Draws the panel, knob and About artwork and writes it as PNG files into the folder given as
// the only argument. The build runs it and embeds the files; it must write the same bytes on
// every run, so nothing in the drawing depends on time, randomness or the environment.

#include "AboutArtwork.h"
#include "KnobArtwork.h"
#include "PanelArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writePng (const juce::File& folder, int index, const juce::Image& image)
{
    const auto file = folder.getChildFile ("temp_binary_data_" + juce::String (index) + ".png");
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

bool writeArtwork (const juce::File& folder)
{
    const auto unlitPanel = PanelArtwork::drawUnlit();

    return writePng (folder, 2, unlitPanel) && writePng (folder, 3, PanelArtwork::drawLit (unlitPanel)) && writePng (folder, 4, AboutArtwork::drawCloseButton (juce::Image::RGB, false)) && writePng (folder, 5, AboutArtwork::drawCloseButton (juce::Image::ARGB, true)) && writePng (folder, 6, AboutArtwork::drawBackground()) && writePng (folder, 8, KnobArtwork::drawHighlighted()) && writePng (folder, 9, KnobArtwork::drawNormal());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ArtworkGenerator <output folder>\n";
        return 2;
    }

    // Fonts and the image cache live in JUCE's GUI runtime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    if (! folder.createDirectory() || ! writeArtwork (folder))
    {
        std::cerr << "ArtworkGenerator: cannot write the artwork into " << folder.getFullPathName() << '\n';
        return 1;
    }

    return 0;
}
