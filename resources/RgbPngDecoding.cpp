#include "resources/RgbPngDecoding.h"

#include <png.h>

#include <cstring>

namespace
{
struct MemoryReader
{
    const png_byte* data;
    size_t size;
    size_t position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t length)
{
    auto& reader = *static_cast<MemoryReader*> (png_get_io_ptr (png));

    if (length > reader.size - reader.position)
        png_error (png, "the picture is cut short");

    std::memcpy (out, reader.data + reader.position, length);
    reader.position += length;
}

// Without a message on the error output: a picture JUCE's loader can still read is no error.
[[noreturn]] void giveUp (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

/** libpng reports its errors by a long jump: nothing in here or in readRows may need destruction. */
bool readOpaqueRgbHeader (png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    // A JUCE RGB pixel is stored blue first on this platform.
    png_set_bgr (png);

    return bitDepth == 8 && colourType == PNG_COLOR_TYPE_RGB && interlace == PNG_INTERLACE_NONE
           && png_get_valid (png, info, PNG_INFO_tRNS) == 0
           && width > 0 && height > 0 && width <= 0x7fff && height <= 0x7fff;
}

bool readRows (png_structp png, png_infop info, const juce::Image::BitmapData& pixels)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    for (int y = 0; y < pixels.height; ++y)
        png_read_row (png, pixels.getLinePointer (y), nullptr);

    png_read_end (png, info);
    return true;
}

juce::Image readImage (png_structp png, png_infop info)
{
    png_uint_32 width = 0, height = 0;

    if (! readOpaqueRgbHeader (png, info, width, height))
        return {};

    // As JUCE's loader makes it, so that nothing downstream can tell the two apart.
    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    image.getProperties()->set ("originalImageHadAlpha", false);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // Only pixels of three bytes each take libpng's rows as they come.
    if (pixels.pixelStride != 3)
        return {};

    return readRows (png, info, pixels) ? image : juce::Image();
}
} // namespace

juce::Image decodeRgbPng (const void* data, size_t size)
{
    constexpr size_t signatureSize = 8;

    if (data == nullptr || size < signatureSize || png_sig_cmp (static_cast<png_const_bytep> (data), 0, signatureSize) != 0)
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, giveUp, ignoreWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    MemoryReader reader { static_cast<const png_byte*> (data), size, 0 };
    png_set_read_fn (png, &reader, readFromMemory);

    auto image = readImage (png, info);
    png_destroy_read_struct (&png, &info, nullptr);
    return image;
}
