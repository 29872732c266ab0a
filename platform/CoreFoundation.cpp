/*
 * Implements reference-counted strings, numbers, arrays and dictionaries behind a
 * CoreFoundation-shaped C interface. Create functions return an object whose single reference
 * belongs to the caller, and CFRelease() deletes it when the last reference goes. Containers
 * retain what they hold, while their getters return borrowed pointers that the caller must retain
 * to keep beyond the container. Dictionary lookup relies on each type's equals(), so equal keys
 * need not be the same object.
 */
#include "platform/CoreFoundation.h"

#include "platform/CFTypes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// The callback structs are empty because the containers here always retain and release their
// elements; the constants below exist only so that callers have something to pass.
struct CFArrayCallBacks
{
};

struct CFDictionaryKeyCallBacks
{
};

struct CFDictionaryValueCallBacks
{
};

const CFArrayCallBacks kCFTypeArrayCallBacks {};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks {};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks {};

const CFAllocatorRef kCFAllocatorDefault = nullptr;

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR ("kCFRunLoopDefaultMode");
const CFRunLoopMode kCFRunLoopCommonModes = CFSTR ("kCFRunLoopCommonModes");

//==============================================================================
bool OpaqueCFString::equals (const platform::CFObject& other) const
{
    // An object of another type makes the cast yield null, so the string "5" and the number 5 are
    // unequal.
    const auto* string = dynamic_cast<const OpaqueCFString*> (&other);
    return string != nullptr && string->text == text;
}

bool OpaqueCFNumber::equals (const platform::CFObject& other) const
{
    const auto* number = dynamic_cast<const OpaqueCFNumber*> (&other);
    return number != nullptr && number->value == value;
}

OpaqueCFArray::OpaqueCFArray (std::vector<CFTypeRef> valuesToRetain) :
    values (std::move (valuesToRetain))
{
    // The loop runs over the member; the parameter has been moved from and no longer holds the
    // elements.
    for (auto value : values)
        CFRetain (value);
}

OpaqueCFArray::~OpaqueCFArray()
{
    for (auto value : values)
        CFRelease (value);
}

OpaqueCFDictionary::~OpaqueCFDictionary()
{
    for (auto& [key, value] : entries)
    {
        CFRelease (key);
        CFRelease (value);
    }
}

void OpaqueCFDictionary::set (CFTypeRef key, CFTypeRef value)
{
    // Retaining comes before any release: when the stored object is set again, releasing it first
    // could drop its last reference and leave a dangling pointer.
    CFRetain (key);
    CFRetain (value);

    for (auto& entry : entries)
    {
        // Keys are compared by content, so a key occurs at most once and a new value replaces the
        // old pair in place.
        if (platform::toObject (entry.first)->equals (*platform::toObject (key)))
        {
            CFRelease (entry.first);
            CFRelease (entry.second);
            entry = { key, value };
            return;
        }
    }

    entries.emplace_back (key, value);
}

// A linear search. The value returned is borrowed and may die once its entry is replaced or the
// dictionary is released.
CFTypeRef OpaqueCFDictionary::find (CFTypeRef key) const
{
    for (const auto& entry : entries)
        if (platform::toObject (entry.first)->equals (*platform::toObject (key)))
            return entry.second;

    return nullptr;
}

//==============================================================================
CFTypeRef CFRetain (CFTypeRef object)
{
    // Relaxed order is enough, since whoever retains an object already holds a valid reference to
    // it.
    if (object != nullptr)
        platform::toObject (object)->references.fetch_add (1, std::memory_order_relaxed);

    return object;
}

void CFRelease (CFTypeRef object)
{
    if (object == nullptr)
        return;

    const auto* base = platform::toObject (object);

    // fetch_sub() returns the count before the subtraction, so 1 means this was the last
    // reference. The acquire-release order makes other threads' earlier use of the object complete
    // before it is deleted.
    if (base->references.fetch_sub (1, std::memory_order_acq_rel) == 1)
        delete base;
}

//==============================================================================
CFStringRef CFStringCreateWithCString (CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (text == nullptr)
        return nullptr;

    // Text that is not what the encoding promises makes no string.
    if (encoding == kCFStringEncodingASCII && std::any_of (text, text + std::strlen (text), [] (char c)
                                                           { return (unsigned char) c > 127; }))
        return nullptr;

    return new OpaqueCFString (text);
}

CFIndex CFStringGetLength (CFStringRef string)
{
    // The length counts bytes, not characters: "é" in UTF-8 gives 2.
    return string != nullptr ? (CFIndex) string->text.size() : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding (CFIndex length, CFStringEncoding encoding)
{
    // The result leaves out the terminating zero: a length of 10 gives 30 for UTF-8, and the
    // caller adds one for the buffer.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

Boolean CFStringGetCString (CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding)
{
    // The buffer needs room for the terminating zero: "abc" fits in 4 bytes, while a size of 3
    // fails and leaves the buffer untouched.
    if (string == nullptr || buffer == nullptr || bufferSize <= (CFIndex) string->text.size())
        return false;

    std::memcpy (buffer, string->text.c_str(), string->text.size() + 1);
    return true;
}

CFComparisonResult CFStringCompare (CFStringRef first, CFStringRef second, CFOptionFlags options)
{
    // Null sorts before any string and equals only null.
    if (first == nullptr || second == nullptr)
        return first == second ? kCFCompareEqualTo : (first == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan);

    const auto fold = [options] (unsigned char c)
    {
        // tolower() is undefined for negative values other than EOF, hence the unsigned char.
        // Folding works byte by byte.
        return (options & kCFCompareCaseInsensitive) != 0 ? (unsigned char) std::tolower (c) : c;
    };

    const auto& a = first->text;
    const auto& b = second->text;
    const auto [endA, endB] = std::mismatch (a.begin(), a.end(), b.begin(), b.end(), [&fold] (char x, char y)
                                             { return fold ((unsigned char) x) == fold ((unsigned char) y); });

    // A string that is a prefix of the other sorts first: "ab" comes before "abc".
    if (endA == a.end())
        return endB == b.end() ? kCFCompareEqualTo : kCFCompareLessThan;

    if (endB == b.end())
        return kCFCompareGreaterThan;

    // Comparing as unsigned puts bytes above 127 after ASCII on every platform, whether plain char
    // is signed or not.
    return fold ((unsigned char) *endA) < fold ((unsigned char) *endB) ? kCFCompareLessThan : kCFCompareGreaterThan;
}

CFStringRef CFStringMakeConstantString (const char* text)
{
    // Constants are made once per text and never freed, like those the compiler lays down.
    static std::mutex lock;
    // Being local to the function, the map is built on the first call, so constants can be made
    // even during static initialisation.
    static std::map<std::string, std::unique_ptr<OpaqueCFString>> constants;

    const std::lock_guard<std::mutex> guard (lock);
    auto& constant = constants[text];

    if (constant == nullptr)
    {
        constant = std::make_unique<OpaqueCFString> (text);
        // The map owns the object, so the count starts at 1073741824 to keep ordinary CFRelease()
        // calls from reaching zero and deleting it a second time.
        constant->references = 1 << 30;
    }

    return constant.get();
}

//==============================================================================
CFNumberRef CFNumberCreate (CFAllocatorRef, CFNumberType type, const void* value)
{
    if (value == nullptr)
        return nullptr;

    switch (type)
    {
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            // Both accepted types are read as 32 bits and stored widened to 64.
            return new OpaqueCFNumber (*static_cast<const std::int32_t*> (value));
        default:
            return nullptr;
    }
}

Boolean CFNumberGetValue (CFNumberRef number, CFNumberType type, void* value)
{
    if (number == nullptr || value == nullptr)
        return false;

    switch (type)
    {
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            *static_cast<std::int32_t*> (value) = (std::int32_t) number->value;
            // The low 32 bits are written even when the number does not fit: 4294967297 stores 1
            // and returns false.
            return number->value == (std::int32_t) number->value;
        default:
            return false;
    }
}

//==============================================================================
CFArrayRef CFArrayCreate (CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks*)
{
    // The count is checked before the elements are scanned, as a negative one would make an
    // invalid range. A null pointer is accepted with a count of 0.
    if (count < 0 || (count > 0 && values == nullptr) || std::any_of (values, values + count, [] (const void* v)
                                                                      { return v == nullptr; }))
        return nullptr;

    // The pointers are copied and the new array takes its own references, so the caller still has
    // to release its own.
    return new OpaqueCFArray (std::vector<CFTypeRef> (values, values + count));
}

CFIndex CFArrayGetCount (CFArrayRef array)
{
    return array != nullptr ? (CFIndex) array->values.size() : 0;
}

const void* CFArrayGetValueAtIndex (CFArrayRef array, CFIndex index)
{
    if (array == nullptr || index < 0 || index >= (CFIndex) array->values.size())
        return nullptr;

    return array->values[(size_t) index];
}

//==============================================================================
CFMutableDictionaryRef CFDictionaryCreateMutable (CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*)
{
    // The capacity is ignored, as the dictionary grows as needed.
    return new OpaqueCFDictionary();
}

void CFDictionarySetValue (CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (dictionary != nullptr && key != nullptr && value != nullptr)
        dictionary->set (key, value);
}

const void* CFDictionaryGetValue (CFDictionaryRef dictionary, const void* key)
{
    // Null stands for a missing key as well as for a null argument; since null values are never
    // stored through CFDictionarySetValue(), it cannot be mistaken for one of those.
    return dictionary != nullptr && key != nullptr ? dictionary->find (key) : nullptr;
}
