#include "resources/PictureDecoding.h"

#include "resources/RgbPngDecoding.h"

#include <future>
#include <map>
#include <mutex>

namespace
{
std::mutex decodingsLock;

// Entries leave as soon as they are collected, so no picture outlives JUCE's shutdown in here.
std::map<const void*, std::future<juce::Image>>& decodings()
{
    static std::map<const void*, std::future<juce::Image>> started;
    return started;
}

juce::Image decode (const void* data, int size)
{
    // The key ImageCache::getFromMemory gives the picture, so that its callers share this one.
    const auto key = (juce::int64) (juce::pointer_sized_int) data;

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
