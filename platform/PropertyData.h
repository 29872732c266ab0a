#pragma once

#include "platform/CoreAudio.h"
#include "platform/Machine.h"

#include <optional>

namespace platform
{
/*  Property values as the audio hardware calls carry them: plain values turned into the bytes
    of a caller's buffer and back. */

/** A value of the type the property with this selector carries, if the layer knows it. */
std::optional<PropertyValue> valueOfTypeFor (AudioObjectPropertySelector selector);

/** The number of bytes the value takes in a caller's buffer. */
UInt32 byteSizeOf (const PropertyValue& value);

/** Writes the value into a buffer of *ioDataSize bytes and sets *ioDataSize to what was written.
    A list is cut to the whole entries that fit; anything else must fit whole. A string goes out
    as a new CFStringRef, owned by the caller. */
OSStatus writeToBuffer (const PropertyValue& value, UInt32* ioDataSize, void* outData);

/** Reads bytes into a value of the type that `value` already holds; false if they cannot be one. */
bool readFromBuffer (PropertyValue& value, UInt32 dataSize, const void* data);
} // namespace platform
