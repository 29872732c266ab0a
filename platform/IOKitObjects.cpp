/*
 * Models HID devices and the manager that reports their coming and going. Attach and detach
 * notices may arrive on another thread; the manager queues them on its run-loop source, and the
 * queued calls update the reported devices and invoke the callbacks. The mutex guards the matching
 * array, the callbacks and the open and detached flags, but not the reported map, which is left to
 * the run loop's thread. Queued calls hold a reference to the manager, so it outlives them.
 */
#include "platform/IOKitObjects.h"

namespace
{
void setNumberProperty (OpaqueCFDictionary& properties, const char* key, const std::optional<std::int32_t>& value)
{
    // An absent value leaves the key out altogether, so criteria naming that key can't match the
    // device.
    if (! value.has_value())
        return;

    const platform::Owned<const OpaqueCFNumber> number (CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt32Type, &*value));
    properties.set (CFSTR (key), number.get());
}
} // namespace

OpaqueIOHIDDevice::OpaqueIOHIDDevice (const platform::UsbDevice& device)
{
    setNumberProperty (properties, kIOHIDVendorIDKey, device.vendorId);
    setNumberProperty (properties, kIOHIDProductIDKey, device.productId);

    if (device.product.has_value())
    {
        const platform::Owned<const OpaqueCFString> product (CFStringCreateWithCString (kCFAllocatorDefault, device.product->c_str(), kCFStringEncodingUTF8));
        properties.set (CFSTR (kIOHIDProductKey), product.get());
    }
}

bool OpaqueIOHIDDevice::matches (CFDictionaryRef criteria) const
{
    if (criteria == nullptr)
        return false;

    // All entries must match: a vendor and product pair fails if either differs or is missing,
    // while an empty dictionary matches any device.
    for (const auto& [key, wanted] : criteria->entries)
    {
        const auto own = properties.find (key);

        if (own == nullptr || ! platform::toObject (own)->equals (*platform::toObject (wanted)))
            return false;
    }

    return true;
}

//==============================================================================
OpaqueIOHIDManager::OpaqueIOHIDManager (std::shared_ptr<platform::Machine> machineToUse) :
    machine (std::move (machineToUse))
{
}

OpaqueIOHIDManager::~OpaqueIOHIDManager()
{
    CFRelease (matching);

    for (auto& [busId, device] : reported)
        CFRelease (device);
}

void OpaqueIOHIDManager::setMatching (CFArrayRef multiple)
{
    // Retained before the old array is released, so setting the same array again can't destroy it.
    // After the swap, multiple holds the old one.
    CFRetain (multiple);
    const std::lock_guard<std::mutex> guard (lock);
    std::swap (matching, multiple);
    CFRelease (multiple);
}

void OpaqueIOHIDManager::setArrivalCallback (IOHIDDeviceCallback callback, void* context)
{
    const std::lock_guard<std::mutex> guard (lock);
    arrival = { callback, context };
}

void OpaqueIOHIDManager::setRemovalCallback (IOHIDDeviceCallback callback, void* context)
{
    const std::lock_guard<std::mutex> guard (lock);
    removal = { callback, context };
}

void OpaqueIOHIDManager::scheduleOn (const OpaqueCFRunLoop& loop)
{
    source.addTo (loop);
}

void OpaqueIOHIDManager::open()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        isOpen = true;
    }

    // Walked after isOpen is set, since wants() refuses devices until then, and without the lock,
    // which wants() takes itself. A device attached in between may be queued twice; reportArrival
    // drops the second.
    for (const auto& device : machine->getUsbDevices())
        deviceAttached (device);
}

void OpaqueIOHIDManager::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    detached = true;
}

void OpaqueIOHIDManager::deviceAttached (const platform::UsbDevice& device)
{
    if (wants (device))
        source.perform ([self = platform::retainedOwner (this), device]
                        { self->reportArrival (device); });
}

void OpaqueIOHIDManager::deviceDetached (const platform::UsbDevice& device)
{
    // Queued without asking wants(), because the matching may have changed since the arrival;
    // reportRemoval ignores devices that were not reported.
    source.perform ([self = platform::retainedOwner (this), device]
                    { self->reportRemoval (device); });
}

bool OpaqueIOHIDManager::wants (const platform::UsbDevice& device)
{
    const OpaqueIOHIDDevice candidate (device);
    const std::lock_guard<std::mutex> guard (lock);

    if (! isOpen || detached || matching == nullptr)
        return false;

    // One matching dictionary is enough. An array entry that isn't a dictionary casts to null,
    // which matches() turns down.
    for (auto criteria : matching->values)
        if (candidate.matches (dynamic_cast<CFDictionaryRef> (platform::toObject (criteria))))
            return true;

    return false;
}

std::optional<OpaqueIOHIDManager::Callback> OpaqueIOHIDManager::liveCallback (const Callback& which)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (detached)
        return std::nullopt;

    // Returned as a copy, so the callback runs without the lock and may call the manager's
    // setters.
    return which;
}

void OpaqueIOHIDManager::reportArrival (const platform::UsbDevice& device)
{
    const auto callback = liveCallback (arrival);

    if (! callback.has_value() || reported.count (device.busId) != 0)
        return;

    auto* hidDevice = new OpaqueIOHIDDevice (device);
    // The map keeps the reference that came with new, until reportRemoval or the destructor
    // releases it.
    reported[device.busId] = hidDevice;

    if (callback->function != nullptr)
        callback->function (callback->context, kIOReturnSuccess, this, hidDevice);
}

void OpaqueIOHIDManager::reportRemoval (const platform::UsbDevice& device)
{
    const auto found = reported.find (device.busId);

    if (found == reported.end())
        return;

    auto* hidDevice = found->second;
    // Erased before the callback, so the device no longer counts as reported, but released only
    // after it, so the callback can still read its properties.
    reported.erase (found);

    if (const auto callback = liveCallback (removal); callback.has_value() && callback->function != nullptr)
        callback->function (callback->context, kIOReturnSuccess, this, hidDevice);

    CFRelease (hidDevice);
}
