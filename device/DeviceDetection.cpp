#include "device/DeviceDetection.h"

#include "device/AudioBinding.h"
#include "device/CFOwnership.h"
#include "device/DeviceDescriptor.h"
#include "platform/Posix.h"

#include <optional>

io_connect_t root_port = 0;
mach_port_t gMasterDevicePort = 0;
IONotificationPortRef gNotifyPort = nullptr;
CFRunLoopSourceRef gRunLoopSource = nullptr;
io_iterator_t gPlugIter = 0;
IOHIDDeviceRef gBoundHidDevice = nullptr;

namespace
{
constexpr int bindingAttempts = 5;

struct HidIdentity
{
    std::int32_t vendorId = 0, productId = 0;
    CFStringRef product = nullptr; // kept by the device
};

std::optional<HidIdentity> readHidIdentity (IOHIDDeviceRef device)
{
    const auto vendor = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDVendorIDKey));
    const auto product = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDProductIDKey));
    const auto productString = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDProductKey));

    if (vendor == nullptr || product == nullptr || productString == nullptr)
        return std::nullopt;

    HidIdentity identity;
    CFNumberGetValue (static_cast<CFNumberRef> (vendor), kCFNumberSInt32Type, &identity.vendorId);
    CFNumberGetValue (static_cast<CFNumberRef> (product), kCFNumberSInt32Type, &identity.productId);
    identity.product = static_cast<CFStringRef> (productString);
    return identity;
}

bool hasInterfaceIds (const HidIdentity& identity, const DeviceDescriptor& descriptor)
{
    return identity.productId == descriptor.productId && identity.vendorId == descriptor.vendorId;
}

bool isBound()
{
    return gInAudioObjectID != 0 && gOutAudioObjectID != 0;
}

/** Another interface of the same kind arriving or leaving must not move the panel off the one
    it shows. */
bool isHeldByAnother (IOHIDDeviceRef device)
{
    return gBoundHidDevice != nullptr && gBoundHidDevice != device && isBound();
}
} // namespace

void Handle_DeviceMatchingCallback (void* inContext, IOReturn, void*, IOHIDDeviceRef inIOHIDDeviceRef)
{
    const auto identity = readHidIdentity (inIOHIDDeviceRef);

    // The product string only has to be there; the removal compares it.
    if (! identity.has_value() || ! hasInterfaceIds (*identity, *static_cast<const DeviceDescriptor*> (inContext)))
        return;

    if (isHeldByAnother (inIOHIDDeviceRef) && isBoundDeviceListed())
        return;

    plugCallback (inContext, 0);

    if (isBound())
        gBoundHidDevice = inIOHIDDeviceRef;
}

void plugCallback (void* refCon, io_iterator_t)
{
    const auto& descriptor = *static_cast<const DeviceDescriptor*> (refCon);
    const CFOwned<CFStringRef> deviceName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.deviceName, kCFStringEncodingASCII));
    const CFOwned<CFStringRef> manufacturerName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.manufacturerName, kCFStringEncodingASCII));

    // CoreAudio may list the interface a little after the HID side shows up.
    for (int attempt = 0; attempt < bindingAttempts; ++attempt)
    {
        CreateInputDeviceArray (deviceName.get(), manufacturerName.get(), refCon);

        if (isBound())
        {
            sendDeviceEvent (descriptor, DeviceArrived);
            return;
        }

        platform::sleep (1);
    }
}

void Handle_DeviceRemovalCallback (void* inContext, IOReturn, void*, IOHIDDeviceRef inIOHIDDeviceRef)
{
    const auto& descriptor = *static_cast<const DeviceDescriptor*> (inContext);
    const auto identity = readHidIdentity (inIOHIDDeviceRef);

    if (! identity.has_value() || ! hasInterfaceIds (*identity, descriptor))
        return;

    const CFOwned<CFStringRef> productName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.productName, kCFStringEncodingASCII));

    if (CFStringCompare (identity->product, productName.get(), kCFCompareCaseInsensitive) != kCFCompareEqualTo || isHeldByAnother (inIOHIDDeviceRef))
        return;

    // The panel still reads the bound objects while it handles the removal.
    sendDeviceEvent (descriptor, DeviceRemoved);
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
    gBoundHidDevice = nullptr;
}
