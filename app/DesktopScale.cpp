#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr double smallestScale = 1.0, largestScale = 2.0, standardDpi = 96.0;

/** A number that means a scale, or 0: anything else (text, zero, negative) is no setting. */
double positiveNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.containsOnly ("0123456789.") && trimmed.getDoubleValue() > 0.0 ? trimmed.getDoubleValue() : 0.0;
}

double findXftDpi (const juce::String& xResources)
{
    for (const auto& line : juce::StringArray::fromLines (xResources))
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == "Xft.dpi")
            return positiveNumber (line.fromFirstOccurrenceOf (":", false, false));

    return 0.0;
}
} // namespace

double findDesktopScale (const DesktopSettings& settings)
{
    if (const auto scale = positiveNumber (settings.gdkScale); scale > 0.0)
        return juce::jlimit (smallestScale, largestScale, scale);

    auto dpi = findXftDpi (settings.xResources);

    if (dpi == 0.0)
        dpi = juce::jmax (0, settings.xftDpi1024) / 1024.0;

    const auto scale = juce::jmax ((double) settings.windowScalingFactor, dpi / standardDpi);
    return juce::jlimit (smallestScale, largestScale, scale);
}

bool applyDesktopScale (double wantedScale)
{
    // JUCE takes the settings daemon's factor from its own connection, whenever it gets to the
    // change there: brought up to date first, so that the global scale makes up JUCE's new factor.
    if (auto* xSettings = juce::XWindowSystem::getInstance()->getXSettings())
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        xSettings->update();
    }

    auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return false;

    const auto jucesOwn = display->scale / desktop.getGlobalScaleFactor();
    const auto global = (float) (wantedScale / jucesOwn);

    if (juce::approximatelyEqual (global, desktop.getGlobalScaleFactor()))
        return false;

    desktop.setGlobalScaleFactor (global);
    return true;
}
