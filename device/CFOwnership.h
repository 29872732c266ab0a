#pragma once

#include "platform/CoreFoundation.h"

#include <memory>
#include <type_traits>

/** Releases what a Create or Copy call handed over when it goes out of scope. */
struct CFReleaser
{
    void operator() (const void* object) const { CFRelease (object); }
};

template <typename Ref>
using CFOwned = std::unique_ptr<std::remove_pointer_t<Ref>, CFReleaser>;
