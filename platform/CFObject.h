#pragma once

#include "platform/CoreFoundation.h"

#include <atomic>
#include <utility>

namespace platform
{
/** The common part of every reference-counted object the stand-in hands out. A new object holds
    one reference, which belongs to whoever created it.
*/
struct CFObject
{
    virtual ~CFObject() = default;

    /** Equality as CFEqual sees it; identity unless a type knows better. */
    virtual bool equals (const CFObject& other) const { return this == &other; }

    mutable std::atomic<int> references { 1 };
};

inline const CFObject* toObject (CFTypeRef ref)
{
    return static_cast<const CFObject*> (ref);
}
} // namespace platform

namespace platform
{
/** Owns one reference to a CF-shaped object: adopts it on construction, retains on copy. */
template <typename Object>
class Owned final
{
public:
    Owned() = default;
    explicit Owned (Object* objectToAdopt) :
        object (objectToAdopt) {}
    Owned (const Owned& other) :
        object (other.object) { CFRetain (object); }
    Owned (Owned&& other) noexcept :
        object (std::exchange (other.object, nullptr)) {}
    Owned& operator= (Owned other) noexcept
    {
        std::swap (object, other.object);
        return *this;
    }
    ~Owned() { CFRelease (object); }

    Object* get() const { return object; }
    Object* operator->() const { return object; }

private:
    Object* object = nullptr;
};

template <typename Object>
Owned<Object> retainedOwner (Object* object)
{
    CFRetain (object);
    return Owned<Object> (object);
}
} // namespace platform
