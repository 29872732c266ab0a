#pragma once

// The compiled-in PNG artwork and typefaces. The arrays are written at build time by EmbedBinaryData
// from the images that ArtworkGenerator draws, loaded with juce::ImageCache::getFromMemory, and
// from the typefaces that TypefaceGenerator makes, loaded as a juce::CustomTypeface.
namespace QUORBIN
{
extern const char temp_binary_data_2[]; // panel background, every control unlit, 748 x 584
extern const int temp_binary_data_2Size;
extern const char temp_binary_data_3[]; // panel background, every control lit, 748 x 584
extern const int temp_binary_data_3Size;
extern const char temp_binary_data_4[]; // About CLOSE button, normal, 48 x 17
extern const int temp_binary_data_4Size;
extern const char temp_binary_data_5[]; // About CLOSE button, over and pressed, 48 x 17
extern const int temp_binary_data_5Size;
extern const char temp_binary_data_6[]; // About window background, 531 x 212
extern const int temp_binary_data_6Size;
extern const char temp_binary_data_8[]; // fader knob, highlighted, 22 x 33
extern const int temp_binary_data_8Size;
extern const char temp_binary_data_9[]; // fader knob, normal, 22 x 33
extern const int temp_binary_data_9Size;
extern const char temp_binary_data_10[]; // panel background, every control unlit, at half size, 374 x 292
extern const int temp_binary_data_10Size;
extern const char temp_binary_data_11[]; // panel background, every control lit, at half size, 374 x 292
extern const int temp_binary_data_11Size;
extern const char temp_binary_data_12[]; // the first meter's strip of the lit background, 18 x 292
extern const int temp_binary_data_12Size;
extern const char temp_binary_data_13[]; // the first meter's strip of the unlit background, 18 x 292
extern const int temp_binary_data_13Size;
extern const char panel_typeface[]; // the panel's text face, JUCE's typeface format, gzipped
extern const int panel_typefaceSize;
extern const char panel_typeface_bold[]; // the artwork's bold face, drawn at other densities, the same format
extern const int panel_typeface_boldSize;
} // namespace QUORBIN
