/*
 * Reads the embedded typeface and makes it the default look-and-feel's sans-serif face.
 */
#include "resources/PanelTypeface.h"

#include "resources/QuorBinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Typeface::Ptr loadPanelTypeface()
{
    // The stream reads the embedded array in place, without a copy of its own.
    juce::MemoryInputStream in (QUORBIN::panel_typeface, (size_t) QUORBIN::panel_typefaceSize, false);
    return new juce::CustomTypeface (in);
}

void usePanelTypeface()
{
    usePanelTypeface (loadPanelTypeface());
}

void usePanelTypeface (juce::Typeface::Ptr loaded)
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (loaded);
}
