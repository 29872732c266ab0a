#pragma once

#include "platform/CFObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/*  The concrete objects behind the CoreFoundation-shaped references. */

struct OpaqueCFString final : platform::CFObject
{
    explicit OpaqueCFString (std::string textToUse) :
        text (std::move (textToUse)) {}
    bool equals (const platform::CFObject& other) const override;

    const std::string text;
};

struct OpaqueCFNumber final : platform::CFObject
{
    explicit OpaqueCFNumber (std::int64_t valueToUse) :
        value (valueToUse) {}
    bool equals (const platform::CFObject& other) const override;

    const std::int64_t value;
};

/** Holds a reference to each element for as long as it lives. */
struct OpaqueCFArray final : platform::CFObject
{
    explicit OpaqueCFArray (std::vector<CFTypeRef> valuesToRetain);
    ~OpaqueCFArray() override;

    const std::vector<CFTypeRef> values;
};

/** Holds a reference to each key and value for as long as they are in it. */
struct OpaqueCFDictionary final : platform::CFObject
{
    ~OpaqueCFDictionary() override;

    void set (CFTypeRef key, CFTypeRef value);
    CFTypeRef find (CFTypeRef key) const;

    std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};
