#pragma once

#include <cstdint>

/*  CoreFoundation-shaped types and calls: reference-counted strings, numbers, arrays and
    dictionaries, and run-loop handles. Objects obey the create/copy rule: whatever a Create or
    Copy call returns belongs to the caller, who gives it back with CFRelease; a Get call hands out
    a reference it keeps.
*/

using Boolean = unsigned char;
using CFIndex = long;
using CFOptionFlags = unsigned long;
using CFStringEncoding = std::uint32_t;

struct OpaqueCFString;
struct OpaqueCFNumber;
struct OpaqueCFArray;
struct OpaqueCFDictionary;
struct OpaqueCFAllocator;
struct OpaqueCFRunLoop;
struct OpaqueCFRunLoopSource;

using CFTypeRef = const void*;
using CFStringRef = const OpaqueCFString*;
using CFNumberRef = const OpaqueCFNumber*;
using CFArrayRef = const OpaqueCFArray*;
using CFDictionaryRef = const OpaqueCFDictionary*;
using CFMutableDictionaryRef = OpaqueCFDictionary*;
using CFAllocatorRef = const OpaqueCFAllocator*;
using CFRunLoopRef = OpaqueCFRunLoop*;
using CFRunLoopSourceRef = OpaqueCFRunLoopSource*;
using CFRunLoopMode = CFStringRef;

enum : CFStringEncoding
{
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100
};

using CFComparisonResult = CFIndex;

enum : CFComparisonResult
{
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

enum : CFOptionFlags
{
    kCFCompareCaseInsensitive = 1
};

using CFNumberType = CFIndex;

enum : CFNumberType
{
    kCFNumberSInt32Type = 3,
    kCFNumberIntType = 9
};

/** Callback tables of the collections; only the ones that retain CF objects exist here. */
struct CFArrayCallBacks;
struct CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks;

extern const CFArrayCallBacks kCFTypeArrayCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

extern const CFAllocatorRef kCFAllocatorDefault;

extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;

CFTypeRef CFRetain (CFTypeRef object);
void CFRelease (CFTypeRef object);

CFStringRef CFStringCreateWithCString (CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFIndex CFStringGetLength (CFStringRef string);
CFIndex CFStringGetMaximumSizeForEncoding (CFIndex length, CFStringEncoding encoding);
Boolean CFStringGetCString (CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFComparisonResult CFStringCompare (CFStringRef first, CFStringRef second, CFOptionFlags options);

/** A string that lives as long as the process, as the compiler-made constants do. */
CFStringRef CFStringMakeConstantString (const char* text);
#define CFSTR(text) CFStringMakeConstantString (text)

CFNumberRef CFNumberCreate (CFAllocatorRef allocator, CFNumberType type, const void* value);
Boolean CFNumberGetValue (CFNumberRef number, CFNumberType type, void* value);

CFArrayRef CFArrayCreate (CFAllocatorRef allocator, const void** values, CFIndex count, const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount (CFArrayRef array);
const void* CFArrayGetValueAtIndex (CFArrayRef array, CFIndex index);

CFMutableDictionaryRef CFDictionaryCreateMutable (CFAllocatorRef allocator, CFIndex capacity,
                                                  const CFDictionaryKeyCallBacks* keyCallBacks,
                                                  const CFDictionaryValueCallBacks* valueCallBacks);
void CFDictionarySetValue (CFMutableDictionaryRef dictionary, const void* key, const void* value);
const void* CFDictionaryGetValue (CFDictionaryRef dictionary, const void* key);

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();
void CFRunLoopAddSource (CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
