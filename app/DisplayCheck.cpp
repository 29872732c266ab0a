#include "app/DisplayCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::String findWhyNoWindowCanShow()
{
    // JUCE would fall back to display :0 on its own, which is a guess, not the user's choice.
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (name.isEmpty())
        return "no display to show the window on (DISPLAY is not set)";

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "cannot open the display \"" + name + "\"";

    return {};
}
