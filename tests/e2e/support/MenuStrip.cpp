#include "MenuStrip.h"

#include "PixelDifference.h"
#include "Xdotool.h"

namespace
{
constexpr int keyTimeoutMs = 10000;

// The items of Config ▸ Sample rate, from the top.
constexpr int menuRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

/** What the open menus show: every window but the panel's, with its place and pixels. */
struct MenuLook
{
    juce::Array<juce::Rectangle<int>> places;
    juce::Array<juce::Image> pictures;

    bool isSameAs (const MenuLook& other) const
    {
        if (places != other.places)
            return false;

        for (int i = 0; i < pictures.size(); ++i)
            if (countDifferentPixels (pictures[i], other.pictures[i]) > 0)
                return false;

        return true;
    }
};

MenuLook lookOfMenus (const WindowProbe& windows, XWindowId panelWindow)
{
    MenuLook look;

    for (const auto window : windows.findAllWindows())
    {
        if (window != panelWindow)
        {
            look.places.add (windows.getBounds (window));
            look.pictures.add (windows.capture (look.places.getLast()));
        }
    }

    return look;
}

/** The look of the menus once they are drawn: the same twice in a row. */
std::optional<MenuLook> waitForSteadyMenus (const WindowProbe& windows, XWindowId panelWindow)
{
    auto last = lookOfMenus (windows, panelWindow);
    std::optional<MenuLook> steady;
    windows.waitFor ([&]
                     {
        auto now = lookOfMenus (windows, panelWindow);

        if (now.isSameAs (last))
            steady = now;

        last = now;
        return steady.has_value(); },
                     keyTimeoutMs);
    return steady;
}

/** Where a menu name sits in the strip: each item is its text's width plus 20. */
int menuNameCentre (int index)
{
    const juce::StringArray names { "File", "Config", "Help" };
    const juce::Font font (MenuStrip::height * 0.7f);
    int x = 0;

    for (int i = 0; i < index; ++i)
        x += (int) std::ceil (font.getStringWidthFloat (names[i])) + 20;

    return x + ((int) std::ceil (font.getStringWidthFloat (names[index])) + 20) / 2;
}
} // namespace

MenuStrip::MenuStrip (const XServer& serverToUse, const WindowProbe& windowsToUse, XWindowId panel) :
    server (serverToUse),
    windows (windowsToUse),
    panelWindow (panel)
{
}

bool MenuStrip::choose (int menuIndex, const juce::StringArray& keys) const
{
    const auto window = windows.getBounds (panelWindow);
    const auto nameX = window.getX() + menuNameCentre (menuIndex);

    // Just below the name, where the opened menu will cover the artwork.
    const juce::Rectangle<int> belowName (nameX - 10, window.getY() + height + 4, 20, 10);
    const auto closed = windows.capture (belowName);

    if (! runXdotool (server.getDisplayName(), { "mousemove", juce::String (nameX), juce::String (window.getY() + height / 2), "click", "1" }))
        return false;

    if (! windows.waitFor ([&]
                           { return countDifferentPixels (windows.capture (belowName), closed) > 20; },
                           keyTimeoutMs))
        return false;

    for (const auto& key : keys)
    {
        const auto before = waitForSteadyMenus (windows, panelWindow);

        if (! before.has_value() || ! runXdotool (server.getDisplayName(), { "key", key }))
            return false;

        // Every key of a walk shows: a highlight moves, a submenu opens, the menus close.
        if (! windows.waitFor ([&]
                               { return ! lookOfMenus (windows, panelWindow).isSameAs (*before); },
                               keyTimeoutMs))
            return false;
    }

    return true;
}

bool MenuStrip::chooseSampleRate (int rate) const
{
    const auto item = std::find (std::begin (menuRates), std::end (menuRates), rate);

    if (item == std::end (menuRates))
        return false;

    // Config: Factory Defaults, Sample rate ▸ the rates; the submenu opens on its first item.
    juce::StringArray keys { "Down", "Down", "Right" };

    for (auto at = std::begin (menuRates); at != item; ++at)
        keys.add ("Down");

    keys.add ("Return");
    return choose (1, keys);
}
