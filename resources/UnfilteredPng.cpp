/*
 * Writes a JUCE image through libpng into an output stream, row by row. writeUnfilteredPng owns
 * the libpng structures and the row buffer, while writeRows makes the calls that may fail, so that
 * an error jumps back there and the structures are still freed.
 */
#include "UnfilteredPng.h"

#include <png.h>
#include <zlib.h>

#include <vector>

namespace
{
void writeToStream (png_structp png, png_bytep data, png_size_t length)
{
    // The failure has to go through libpng: png_error jumps back to the setjmp in writeRows and
    // does not return.
    if (! static_cast<juce::OutputStream*> (png_get_io_ptr (png))->write (data, length))
        png_error (png, "the output refused the data");
}

void flushNothing (png_structp) {}

void fillRow (const juce::Image::BitmapData& pixels, int y, bool withAlpha, std::vector<png_byte>& row)
{
    auto* to = row.data();

    for (int x = 0; x < pixels.width; ++x)
    {
        // getPixelColour gives the colour unpremultiplied, whatever the image's own pixel layout.
        auto colour = pixels.getPixelColour (x, y);
        *to++ = colour.getRed();
        *to++ = colour.getGreen();
        *to++ = colour.getBlue();

        if (withAlpha)
            *to++ = colour.getAlpha();
    }
}

/** libpng reports its errors by a long jump, so nothing here may need destruction. */
bool writeRows (png_structp png, png_infop info, const juce::Image::BitmapData& pixels, bool withAlpha, std::vector<png_byte>& row)
{
    // setjmp returns 0 at first, and something else when libpng jumps back here from a call below.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_IHDR (png, info, (png_uint_32) pixels.width, (png_uint_32) pixels.height, 8,
                  withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level (png, Z_BEST_COMPRESSION);
    png_write_info (png, info);

    for (int y = 0; y < pixels.height; ++y)
    {
        fillRow (pixels, y, withAlpha, row);
        png_write_row (png, row.data());
    }

    png_write_end (png, info);
    return true;
}
} // namespace

bool writeUnfilteredPng (const juce::Image& image, juce::OutputStream& out)
{
    if (! image.isValid())
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    png_set_write_fn (png, &out, writeToStream, flushNothing);

    const auto withAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Four or three bytes a pixel, as fillRow writes them: 10 pixels take 40 or 30. The buffer is
    // allocated out here because a long jump would skip its destructor.
    std::vector<png_byte> row ((size_t) pixels.width * (withAlpha ? 4 : 3));
    const auto written = writeRows (png, info, pixels, withAlpha, row);

    png_destroy_write_struct (&png, &info);
    return written;
}
