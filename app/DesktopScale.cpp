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

double findDesktopScale (const juce::String& gdkScale, const juce::String& xResources)
{
    auto scale = positiveNumber (gdkScale);

    if (scale == 0.0)
        scale = findXftDpi (xResources) / standardDpi;

    return scale == 0.0 ? smallestScale : juce::jlimit (smallestScale, largestScale, scale);
}

juce::String readXResources()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return {};

    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "RESOURCE_MANAGER");

    if (atom == None)
        return {};

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const juce::XWindowSystemUtilities::GetXProperty property (display, x11.xDefaultRootWindow (display), atom, 0L, 100000L, false, XA_STRING);

    if (! property.success || property.data == nullptr || property.actualFormat != 8)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (property.data), (int) property.numItems);
}

void applyDesktopScale()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return;

    const auto wanted = findDesktopScale (juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {}), readXResources());
    const auto jucesOwn = display->scale / desktop.getGlobalScaleFactor();
    const auto global = (float) (wanted / jucesOwn);

    if (! juce::approximatelyEqual (global, desktop.getGlobalScaleFactor()))
        desktop.setGlobalScaleFactor (global);
}
