#pragma once

#include "XServer.h"

#include <functional>
#include <optional>
#include <vector>

/** A window's picture as the X server holds it, one 0x00RRGGBB value per pixel. */
struct Picture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    juce::Colour at (int x, int y) const { return juce::Colour (0xff000000 | pixels[(size_t) (y * width + x)]); }
};

/** Whether a picture shows what the program is started to show. */
using ContentTest = std::function<bool (const Picture&)>;

/** Watches a program's window from outside, through the X server alone, for its first frame
    that shows its content. */
class FirstFrameWatch final
{
public:
    FirstFrameWatch (_XDisplay* connection, const juce::String& windowTitle);

    /** Polls from the program's start (a high-resolution millisecond count); milliseconds from
        the start to the first picture that passes the test, or nothing if none did in time. */
    std::optional<double> watch (double startMs, int timeoutMs, const ContentTest& showsContent) const;

private:
    std::optional<Picture> takePicture (XWindowId window) const;

    _XDisplay* connection;
    juce::String title;
};
