/*
 * Checks the Core Foundation calls the platform layer offers: string comparison, numbers kept in a
 * dictionary, and the refusal of text that does not fit its encoding. The comparison cases are a
 * table that one parameterised test runs through; the other tests build their objects by hand.
 * Whatever a Create call returns belongs to the test, which releases it itself.
 */
#include "platform/CoreFoundation.h"

#include <gtest/gtest.h>

namespace
{
struct ComparisonCase
{
    const char *first, *second;
    CFOptionFlags options;
    CFComparisonResult expected;
};

class StringComparison : public ::testing::TestWithParam<ComparisonCase>
{
};

TEST_P (StringComparison, OrdersByCharacterAndIgnoresLetterCaseOnlyWhenAsked)
{
    const auto first = CFStringCreateWithCString (kCFAllocatorDefault, GetParam().first, kCFStringEncodingASCII);
    const auto second = CFStringCreateWithCString (kCFAllocatorDefault, GetParam().second, kCFStringEncodingASCII);

    EXPECT_EQ (CFStringCompare (first, second, GetParam().options), GetParam().expected);

    CFRelease (first);
    CFRelease (second);
}

// Without the case option the first differing character decides: at index 1 'E' (0x45) comes
// before 'e' (0x65), so "PELVANO" is less. Where one string is a prefix of the other, the shorter
// comes first.
INSTANTIATE_TEST_SUITE_P (Strings, StringComparison,
                          ::testing::Values (ComparisonCase { "Pelvano", "PELVANO", kCFCompareCaseInsensitive, kCFCompareEqualTo },
                                             ComparisonCase { "PELVANO", "Pelvano", 0, kCFCompareLessThan },
                                             ComparisonCase { "Pel", "Pelvano", kCFCompareCaseInsensitive, kCFCompareLessThan },
                                             ComparisonCase { "Pelvano", "Pel", 0, kCFCompareGreaterThan },
                                             ComparisonCase { "", "", 0, kCFCompareEqualTo }));

TEST (CoreFoundation, ADictionaryFindsAValueByAnEqualKeyAndReplacesItInPlace)
{
    const std::int32_t first = 0x2F1A, second = 0x0108;
    const auto one = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &first);
    const auto other = CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt32Type, &second);
    const auto key = CFStringCreateWithCString (kCFAllocatorDefault, "VendorID", kCFStringEncodingASCII);
    const auto dictionary = CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);

    CFDictionarySetValue (dictionary, key, one);
    // The literal is a separate string object with equal text, so this replaces the first value
    // only if keys are compared by content and not by address.
    CFDictionarySetValue (dictionary, CFSTR ("VendorID"), other);

    std::int32_t found = 0;
    EXPECT_TRUE (CFNumberGetValue (static_cast<CFNumberRef> (CFDictionaryGetValue (dictionary, key)), kCFNumberSInt32Type, &found));
    EXPECT_EQ (found, second);

    for (const void* object : { (const void*) one, (const void*) other, (const void*) key, (const void*) dictionary })
        CFRelease (object);
}

TEST (CoreFoundation, AStringThatIsNotAsciiCannotBeMadeAsAscii)
{
    // The last two bytes lie above 0x7f, outside ASCII. The result is null, so there is nothing to
    // release.
    EXPECT_EQ (CFStringCreateWithCString (kCFAllocatorDefault, "Pelvano\xc3\xa9", kCFStringEncodingASCII), nullptr);
}
} // namespace
