#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typeface every text of the panel is drawn in, compiled into the program. */
juce::Typeface::Ptr loadPanelTypeface();

/** Makes the panel's typeface the default sans-serif face, which every font of the panel uses.
    Call it once JUCE's GUI runtime is up, before anything draws text: the system's own default
    face would cost a scan of every installed font file and differ from machine to machine.
*/
void usePanelTypeface();

/** The same with the typeface already loaded, for a start that reads it on a thread of its own
    while JUCE waits for the desktop's settings. */
void usePanelTypeface (juce::Typeface::Ptr loaded);
