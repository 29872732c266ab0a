#include "resources/PictureDecoding.h"

#include "resources/RgbPngDecoding.h"

#include <juce_events/juce_events.h>

#include <future>
#include <map>
#include <mutex>

namespace
{
std::mutex decodingsLock;

/** The decodings started and not yet collected. A start may never ask for some of them (the
    half-size pictures where the window opens at another size): JUCE deletes them at its end,
    so that no picture outlives it in here. */
class StartedDecodings final : private juce::DeletedAtShutdown
{
public:
    ~StartedDecodings() override { clearSingletonInstance(); }

    std::map<const void*, std::future<juce::Image>> started;

    JUCE_DECLARE_SINGLETON (StartedDecodings, false)
};

JUCE_IMPLEMENT_SINGLETON (StartedDecodings)

std::map<const void*, std::future<juce::Image>>& decodings()
{
    return StartedDecodings::getInstance()->started;
}

// The key ImageCache::getFromMemory gives the picture, so that its callers share this one.
juce::int64 cacheKeyOf (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

juce::Image decode (const void* data, int size)
{
    const auto key = cacheKeyOf (data);

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    auto image = decodeRgbPng (data, (size_t) size);

    if (image.isNull())
        return juce::ImageCache::getFromMemory (data, size);

    juce::ImageCache::addImageToCache (image, key);
    return image;
}
} // namespace

void startDecodingPicture (const void* data, int size)
{
    // A picture decoded before needs no thread to be found in the cache.
    if (juce::ImageCache::getFromHashCode (cacheKeyOf (data)).isValid())
        return;

    const std::lock_guard<std::mutex> guard (decodingsLock);
    auto& started = decodings();

    if (started.find (data) == started.end())
        started.emplace (data, std::async (std::launch::async, decode, data, size));
}

juce::Image getDecodedPicture (const void* data, int size)
{
    std::future<juce::Image> decoding;

    {
        const std::lock_guard<std::mutex> guard (decodingsLock);
        auto& started = decodings();

        if (const auto entry = started.find (data); entry != started.end())
        {
            decoding = std::move (entry->second);
            started.erase (entry);
        }
    }

    return decoding.valid() ? decoding.get() : decode (data, size);
}
