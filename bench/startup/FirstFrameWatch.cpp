#include "startup/FirstFrameWatch.h"

#include "WindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <thread>

FirstFrameWatch::FirstFrameWatch (_XDisplay* connectionToUse, const juce::String& windowTitle) :
    connection (connectionToUse), title (windowTitle) {}

std::optional<double> FirstFrameWatch::watch (double startMs, int timeoutMs, const ContentTest& showsContent) const
{
    const WindowProbe probe (connection);
    XWindowId window = 0;

    for (auto now = startMs; now - startMs < timeoutMs; now = juce::Time::getMillisecondCounterHiRes())
    {
        if (window == 0)
        {
            const auto found = probe.findWindows (title);
            window = found.size() == 1 ? found.getFirst() : 0;
        }

        const auto picture = window != 0 ? takePicture (window) : std::nullopt;

        if (picture.has_value() && showsContent (*picture))
            return now - startMs;

        // A window may be replaced by another with the same title while the program sets it up.
        if (! picture.has_value())
            window = 0;

        // Often enough for a millisecond's resolution, seldom enough to leave the X server to the program.
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    return std::nullopt;
}

std::optional<Picture> FirstFrameWatch::takePicture (XWindowId window) const
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (connection, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    auto* image = XGetImage (connection, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return std::nullopt;

    Picture picture { image->width, image->height, std::vector<std::uint32_t> ((size_t) (image->width * image->height)) };

    // A 24-bit screen holds each pixel in 32 bits, as 0x00RRGGBB.
    if (image->bits_per_pixel == 32)
        for (int y = 0; y < image->height; ++y)
            std::memcpy (picture.pixels.data() + y * image->width, image->data + y * image->bytes_per_line, (size_t) image->width * 4);

    XDestroyImage (image);
    return picture;
}
