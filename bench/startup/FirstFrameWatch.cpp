#include "startup/FirstFrameWatch.h"

#include "WindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string_view>
#include <thread>
#include <vector>

namespace
{
constexpr double settledAfterMs = 1000.0;

struct Sample
{
    double atMs;
    std::size_t picture;
};

std::optional<double> firstAppearance (const std::vector<Sample>& samples, std::size_t picture, double startMs)
{
    for (const auto& sample : samples)
        if (sample.picture == picture)
            return sample.atMs - startMs;

    return std::nullopt;
}
} // namespace

FirstFrameWatch::FirstFrameWatch (_XDisplay* connectionToUse, const juce::String& windowTitle) :
    connection (connectionToUse), title (windowTitle) {}

std::optional<double> FirstFrameWatch::watch (double startMs, int timeoutMs) const
{
    const WindowProbe probe (connection);
    std::vector<Sample> samples;
    XWindowId window = 0;
    double unchangedSinceMs = 0.0;

    for (auto now = startMs; now - startMs < timeoutMs; now = juce::Time::getMillisecondCounterHiRes())
    {
        if (window == 0)
        {
            const auto found = probe.findWindows (title);
            window = found.size() == 1 ? found.getFirst() : 0;
        }

        const auto picture = window != 0 ? hashPicture (window) : std::nullopt;

        // A window may be replaced by another with the same title while the program sets it up.
        if (! picture.has_value())
        {
            window = 0;
        }
        else
        {
            if (samples.empty() || samples.back().picture != *picture)
                unchangedSinceMs = now;

            samples.push_back ({ now, *picture });

            if (now - unchangedSinceMs >= settledAfterMs)
                return firstAppearance (samples, *picture, startMs);
        }

        // Often enough for a millisecond's resolution, seldom enough to leave the X server to the program.
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    return std::nullopt;
}

std::optional<std::size_t> FirstFrameWatch::hashPicture (XWindowId window) const
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (connection, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    auto* image = XGetImage (connection, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return std::nullopt;

    const std::string_view bytes (image->data, (std::size_t) (image->bytes_per_line * image->height));
    const auto hash = std::hash<std::string_view>() (bytes);
    XDestroyImage (image);
    return hash;
}
